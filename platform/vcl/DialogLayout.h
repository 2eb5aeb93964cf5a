// The message dialog's layout at 96 pixels per inch, the system's own
// message box layout, which every display backend draws its dialog by.
#pragma once

namespace vcl::dialog_layout {

inline constexpr int kMargin = 11;
inline constexpr int kIconSize = 32;
inline constexpr int kIconTextGap = 14;
inline constexpr int kButtonWidth = 75;
inline constexpr int kButtonHeight = 23;
inline constexpr int kButtonGap = 6;
inline constexpr int kTextButtonGap = 16;
inline constexpr int kMaxTextWidth = 480;
inline constexpr int kMinTextWidth = 120;

}  // namespace vcl::dialog_layout
