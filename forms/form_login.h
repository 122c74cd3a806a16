// The login window: the main window of the launcher, target of the application messages. Its window's
// destruction ends the message loop.
#pragma once

#include "forms/form_base.h"

class CFormLogin : public CFormBase {
public:
    bool Create() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void MoveIntoView();
    void Paint();
};
