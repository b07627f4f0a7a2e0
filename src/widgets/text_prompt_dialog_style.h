#pragma once

namespace theme {

// A dialog asking for one line of text; the dialog itself is st::dialog.
struct TextPromptStyle {
    int fieldMinWidth = 280;
};

}  // namespace theme

namespace st {
inline const theme::TextPromptStyle textPrompt{};
}  // namespace st
