// The title-bar control's definition: its fixed settings, the keys and defaults of its stored settings, its pictures.
#pragma once

#include "forms/Definition.h"

#include <QtGlobal>

namespace BFormDefinition {

inline constexpr const char *Name = "BForm";

// The stored settings of an instance, kept with the host window's definition. The defaults are texts, also
// that of the numeric back colour.
inline constexpr const char *BackColorKey = "BackColor";    // a 32-bit integer
inline constexpr const char *BackColorDefault = "14346732"; // RGB 236, 233, 218
inline constexpr const char *CaptionKey = "Caption";        // a text
inline constexpr const char *CaptionDefault = "NewForm";

// The caption is printed in white, in the default font: the definition stores no font.
inline constexpr quint32 ForeColor = 0x00FFFFFF;

// The bar's fixed height, in twips.
inline constexpr int Height = 405;

// The pictures, each made at every density (forms/Densities.h): the skin, and the buttons' hover and pressed looks.
struct Picture
{
    const char *name;
    const char *resource;
};

inline constexpr Picture PP{"PP", ":/BForm/PP.jpg"};
inline constexpr Picture Pi4{"Pi4", ":/BForm/Pi4.jpg"}; // close, hover
inline constexpr Picture Pi3{"Pi3", ":/BForm/Pi3.jpg"}; // minimize, hover
inline constexpr Picture pi2{"pi2", ":/BForm/pi2.jpg"}; // close, pressed
inline constexpr Picture pi1{"pi1", ":/BForm/pi1.jpg"}; // minimize, pressed

// The image buttons, in twips; the resize places them.
// What assistive technology announces for them is their name and description: role and press action are those
// of Qt's buttons.
struct ImageButton
{
    const char *name;
    int width;
    int height;
    const char *toolTip;
    forms::Accessible accessible;
};

inline constexpr ImageButton Pclose{"Pclose", 315, 315, "退出", {"关闭", "关闭窗口并退出程序"}};
inline constexpr ImageButton Pmin{"Pmin", 315, 315, "最小化", {"最小化", "最小化窗口"}};

} // namespace BFormDefinition
