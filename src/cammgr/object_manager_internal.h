// What the managers share inside the library: the error box.
#pragma once

// A modal error box with the text, the caption "Error" and an OK button,
// owned by no window; returns when it has been closed. The library's only
// way of telling the user about a failure.
void ShowError(const char* text);
