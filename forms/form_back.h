// The background window behind the login window.
#pragma once

#include "forms/form_base.h"

class CFormBack : public CFormBase {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
