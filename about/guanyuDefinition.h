// The About window's definition: its settings, the layout of its picture and labels in twips, and their texts.
#pragma once

#include "forms/Definition.h"

namespace guanyuDefinition {

inline constexpr quint32 Black = 0x00000000;
inline constexpr quint32 Red = 0x000000FF;

inline constexpr const char *Name = "guanyu";
inline constexpr const char *Caption = "关于...";
inline constexpr int Width = 6120;
inline constexpr int Height = 2955;
inline constexpr quint32 BackColor = Black;
inline constexpr forms::Accessible Accessible{"关于", "作者的画像、署名与网址；单击画像或文字返回查询窗口"};

// Neither label stores a font, so both take the system's default UI font. On the Simplified-Chinese system
// the layout was made on, that is 宋体 9 pt: ideographs 11 pixels high on lines 12 pixels apart, Latin
// letters half as wide, which is what lets 11 lines fit Label1 and web's 15 letters fit its 97 pixels.
// This installed face drawn at 11 pixels on 12-pixel lines has those measures.
inline constexpr forms::Font DefaultFont{"Noto Sans Mono CJK SC", 8.25};
inline constexpr int LineHeight = 180; // twips

// Tab reaches the three in this order; Space or Enter on one is a click. Label1 is described by the words of
// Credits, then by its description here.
// clang-format off
inline constexpr forms::Control Image1{"Image1", {0, 0, 2895, 2955}, 0, Black, Black, {nullptr, 0}, true,
    {"作者画像", "红色调的卡通画像：戴眼镜的短发男子，身穿深色上衣，胸前一枚芯片，身后红光四射。单击返回查询窗口"}};
inline constexpr forms::Control Label1{"Label1", {3000, 120, 3015, 2055}, 1, Black, Red, {nullptr, 0}, true,
    {"署名与诗句", "单击返回查询窗口"}};
inline constexpr forms::Control web{"web", {4560, 2400, 1455, 255}, 2, Black, Red, {nullptr, 0}, true,
    {"作者网址 www.example.com", "单击在浏览器中打开作者网站"}};
// clang-format on

// 191 x 195 pixels, made by resources/generator.
inline constexpr const char *Picture = ":/guanyu/guanyu.jpg";

// No messaging number starts with 0, so this one reaches nobody.
inline constexpr const char *Credits = "稱 呼：汇编小隼 ,\r\n"
                                       "\r\n"
                                       "Ｑ ｑ：08086 ,\r\n"
                                       "\r\n"
                                       "　┌┴┴┴┴┴┴┴┴┴┐\r\n"
                                       "　└┬┬┬┬┬┬┬┬┬┘\r\n"
                                       "\r\n"
                                       "　　﹥＞-, 十六位里天地宽.,\r\n"
                                       "　　﹥＞-, 段基偏址步步攀.,\r\n"
                                       "　　﹥＞-, 堆栈后进须先出.,\r\n"
                                       "　　﹥＞-, 一条JMP过千山.,";

// A name reserved for documentation: the link can never lead to somebody's site.
inline constexpr const char *WebAddress = "www.example.com";
inline constexpr const char *WebScheme = "https://";

} // namespace guanyuDefinition
