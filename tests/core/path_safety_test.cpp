/*
 * Tests, each driven by a table of cases, for two path checks. IsSafeRelativePath must accept only
 * relative paths that stay below the root folder, and refuse drive, root, UNC and stream forms,
 * ".." or odd dot segments, control characters and Windows device names. NormalizeFolderText must
 * either write a slash-separated folder or refuse the text and leave its output alone.
 */
#include "update/core/path_safety.h"

#include <gtest/gtest.h>

namespace {

// The boundary cases sit side by side. "COM10", "COM⁴" and "LPT¹¹" pass because a device name
// takes only one digit from 0 to 9 or superscript 1 to 3. "con.d/x" fails because a device name
// with an extension is refused in a folder segment too.
TEST(IsSafeRelativePath, KeepsEverythingBelowTheGameFolder) {
    struct Case {
        std::wstring path;
        bool safe;
    } cases[] = {
        {L"data/sub/a.txt", true},   {L"data\\sub\\a.txt", true}, {L"中文目录/图片.png", true},
        {L"data/", true},            {L"a..b/c", true},           {L"console/x", true},
        {L"COM10", true},            {L".hidden", true},          {L"con.d/x", false},
        {L"", false},                {L"/etc/passwd", false},     {L"\\windows", false},
        {L"\\\\server\\share\\x", false}, {L"C:\\x", false},      {L"c:x", false},
        {L"a.txt:stream", false},    {L"../x", false},            {L"data/../../x", false},
        {L"data\\..\\x", false},     {L"data/.. /x", false},      {L"data/.../x", false},
        {L"./x", false},             {L"CON", false},             {L"data/nul.txt", false},
        {L"Aux", false},             {L"LPT9.log", false},        {L"com1", false},
        {L"a\nb", false},
        // The device names Windows also knows: port 0, the superscript digits, any case, an extension,
        // trailing blanks and dots.
        {L"COM0", false},            {L"lpt0.txt", false},        {L"LPT\u00B9", false},
        {L"COM\u00B2", false},      {L"data/COM\u00B3.log", false}, {L"lpt\u00B2 ", false},
        {L"nul.txt", false},         {L"NuL.tar.gz", false},      {L"CON .", false},
        {L"prn. .", false},          {L"conout$", false},         {L"CONIN$.x", false},
        {L"aux/x", false},           {L"COM\u2074", true},       {L"COM\u00B9x", true},
        {L"LPT\u00B9\u00B9", true},  {L"nul_", true},             {L"xnul", true},
    };
    // The wide path is narrowed one character at a time only for the failure message, so non-ASCII
    // cases print garbled without affecting the check.
    for (auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << std::string(c.path.begin(), c.path.end());
    // With true as the second argument the empty path is accepted, while the table shows it is
    // refused by default.
    EXPECT_TRUE(IsSafeRelativePath(L"", true));
}


// The expected folders show backslashes turned into slashes, and a leading slash, "." segments and
// doubled separators dropped. A trailing slash is kept or added after a final "." ("data//sub/."
// gives "data/sub/"), but is not invented ("noslash" stays as it is).
TEST(NormalizeFolderText, JoinsWhatStaysInsideAndRefusesTheRest) {
    struct Case {
        std::wstring text;
        bool safe;
        std::wstring folder;
    } cases[] = {
        {L"", true, L""},                    {L"./", true, L""},
        {L".", true, L""},                   {L"/", true, L""},
        {L"data/sub/", true, L"data/sub/"},  {L"data/./sub/", true, L"data/sub/"},
        {L"/data/", true, L"data/"},         {L"\\data\\sub", true, L"data/sub"},
        {L"data//sub/.", true, L"data/sub/"}, {L"./data", true, L"data"},
        {L"noslash", true, L"noslash"},      {L"../", false, L""},
        {L"data/../../", false, L""},        {L"/../x/", false, L""},
        {L"\\\\server\\share\\", false, L""}, {L"//server/share/", false, L""},
        {L"C:/", false, L""},                {L"c:data/", false, L""},
        {L"./con/", false, L""},             {L"data/. ./", false, L""},
    };
    for (auto& c : cases) {
        // Seeding the output with "untouched" shows that a refused text leaves it alone. An
        // accepted text overwrites it, even with an empty folder.
        std::wstring folder = L"untouched";
        EXPECT_EQ(NormalizeFolderText(c.text, folder), c.safe) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(folder, c.safe ? c.folder : L"untouched") << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
