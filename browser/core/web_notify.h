// The channel from a browser view or a script object to the window that owns it: a list of handlers,
// each bound to one member function of a form, called in subscription order with a code and two
// word-sized arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Notification codes. 3 to 6 are unused; script commands travel under their own numbers.
enum : unsigned {
    WN_DOCUMENT_COMPLETE = 0,
    WN_NAVIGATE_ERROR = 1,
    WN_GET_EXTERNAL = 2,
    WN_BEFORE_NAVIGATE = 7,
    WN_FIRST_PAGE_SHOWN = 8,
    WN_TITLE_CHANGE = 9,
    WN_OPEN_EXTERNAL = 10,
    WN_GAME_LOGIN = 11,
    WN_GAME_LOGIN_DEBUG = 12,
    WN_REPAIR = 13,
};

class ICWebNotifyEventHandler {
public:
    virtual void OnNotify(unsigned code, uintptr_t param, intptr_t source) = 0;
    virtual ~ICWebNotifyEventHandler() = default;
};

template <class Form, class Method, class Interface>
class CEventHandler : public Interface {
public:
    CEventHandler(Form* form, Method method) : form_(form), method_(method) {}
    void OnNotify(unsigned, uintptr_t, intptr_t) override {}

protected:
    Form* form_;
    Method method_;
};

template <class Form, class Method = void (Form::*)(unsigned, uintptr_t, intptr_t)>
class CCWebNotifyEventHandler : public CEventHandler<Form, Method, ICWebNotifyEventHandler> {
    using Base = CEventHandler<Form, Method, ICWebNotifyEventHandler>;

public:
    CCWebNotifyEventHandler(Form* form, Method method) : Base(form, method) {}
    void OnNotify(unsigned code, uintptr_t param, intptr_t source) override {
        Form* form = this->form_;
        const Method method = this->method_;
        (form->*method)(code, param, source);
    }
};

// Owns its handlers; there is no unsubscribing, a handler lives as long as the list.
template <class Interface>
class CFEvent {
public:
    CFEvent() = default;
    CFEvent(const CFEvent&) = delete;
    CFEvent& operator=(const CFEvent&) = delete;
    virtual ~CFEvent() = default;

    void AddHandler(Interface* handler) { handlers_.emplace_back(handler); }

    // Handlers may change the state of whoever fires (a view reads its cancel flag afterwards), but
    // must not subscribe new handlers while it runs.
    void Fire(unsigned code, uintptr_t param, intptr_t source) {
        for (const auto& handler : handlers_)
            if (handler) handler->OnNotify(code, param, source);
    }

private:
    std::vector<std::unique_ptr<Interface>> handlers_;
};

class CWebNotify : public CFEvent<ICWebNotifyEventHandler> {
public:
    // Binds `method` of `form` and subscribes it.
    template <class Form>
    void Subscribe(Form* form, void (Form::*method)(unsigned, uintptr_t, intptr_t)) {
        AddHandler(new CCWebNotifyEventHandler<Form>(form, method));
    }
};
