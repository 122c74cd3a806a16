// Names from manifests and packages become files below the game folder: refuse any that could not.
#pragma once

#include <string>

// True when `path`, appended to a folder, names something below that folder: no leading separator
// (absolute or UNC), no ":" anywhere (drive letters, alternate data streams), no control character,
// no segment made only of dots and blanks ("..", and what Windows trims to it), and no reserved device
// name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM and LPT with a superscript 1-3, CONIN$, CONOUT$) in any
// letter case, with any extension or trailing blanks and dots. Both "/" and "\" separate segments. An
// empty path is refused unless `allowEmpty`.
bool IsSafeRelativePath(const std::wstring& path, bool allowEmpty = false);

// True when `name` is one safe path segment: IsSafeRelativePath, and no separator at all.
bool IsSafeFileName(const std::wstring& name);

// A folder text from a manifest or a package, as a server may write it, made into the folder it names
// below the game folder: "." segments, empty segments and one leading separator fall away, "/"
// separates, and a text ending in a separator or in "." ends in "/" unless nothing is left ("./" and
// "." name the top, ""). False, with `folder` untouched, when the result is not a safe relative path
// or the text starts with two separators (UNC).
bool NormalizeFolderText(const std::wstring& text, std::wstring& folder);
