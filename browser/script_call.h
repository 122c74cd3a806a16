// Calls into the login page's script: the page defines WebSuperCall(code, text).
#pragma once

#include <string>

class CBrowserView;

constexpr int WC_THIRDLOGIN = 201;

// The social-account result as the page expects it: a styled JSON object of the three values.
std::wstring ThirdLoginResultText(const std::string& thirdLogin, const std::string& loginAccount,
                                  const std::string& gameUrl);
// WebSuperCall(201, text) on the view's current document; false when the page has no such function.
bool CallWebSuperCall(CBrowserView& view, const std::wstring& text);
