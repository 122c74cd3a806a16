/*
 * Keeps the host that Forms() dereferences; SetFormsHost swaps it in.
 */
#include "forms/forms_host.h"

namespace {

FormsHost* g_host = nullptr;

}  // namespace

FormsHost& Forms() { return *g_host; }

FormsHost* SetFormsHost(FormsHost* host) {
    FormsHost* previous = g_host;
    g_host = host;
    return previous;
}
