#!/usr/bin/python3
"""Draws the launcher's skin: every PNG the default launcher script names (except the few the
program deliberately leaves out) and the 24-frame loading animation "IDR_LOADING" (a GIF).

Run from anywhere:  /usr/bin/python3 resources/skin/generate.py
Needs Debian's python3-cairo, python3-pil and a CJK font (fonts-wqy-microhei).
The output is deterministic, so regenerating an unchanged script changes no file.
"""
import math
import os
import sys

import cairo
from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
FACE = "WenQuanYi Micro Hei"

# Palette: a dark lacquer ground with aged-gold lines and text.
GROUND = (0x14, 0x11, 0x0E)
GROUND_HI = (0x2A, 0x22, 0x1A)
PANEL = (0x1B, 0x16, 0x11)
WELL = (0x0C, 0x0A, 0x08)
BORDER = (0x80, 0x61, 0x42)
GOLD = (0xC6, 0xAA, 0x66)
GOLD_HI = (0xE8, 0xB9, 0x78)
GOLD_DK = (0x5A, 0x44, 0x2C)
RED = (0x9E, 0x2B, 0x22)
RED_HI = (0xC8, 0x3A, 0x2C)


def rgb(c, a=1.0):
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a)


def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return s, cairo.Context(s)


def save(s, name):
    s.write_to_png(os.path.join(OUT, name))


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def vgrad(y0, y1, c0, c1, a0=1.0, a1=1.0):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *rgb(c0, a0))
    g.add_color_stop_rgba(1, *rgb(c1, a1))
    return g


def text(cr, s, x, y, size, colour, align="left", bold=False, alpha=1.0):
    """Draws s with its baseline centred vertically on y; x is the left, centre or right."""
    cr.select_font_face(FACE, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(s)
    if align == "center":
        x -= ext.x_advance / 2
    elif align == "right":
        x -= ext.x_advance
    asc, desc = cr.font_extents()[0:2]
    cr.move_to(x, y + (asc - desc) / 2)
    cr.set_source_rgba(*rgb(colour, alpha))
    cr.show_text(s)


def glow_text(cr, s, x, y, size, colour, align="left", bold=False):
    for d, a in ((2, 0.12), (1, 0.25)):
        for dx, dy in ((-d, 0), (d, 0), (0, -d), (0, d)):
            text(cr, s, x + dx, y + dy, size, (0, 0, 0), align, bold, a)
    text(cr, s, x, y, size, colour, align, bold)


def ornament_line(cr, x0, x1, y, colour=BORDER, alpha=1.0):
    g = cairo.LinearGradient(x0, 0, x1, 0)
    g.add_color_stop_rgba(0, *rgb(colour, 0))
    g.add_color_stop_rgba(0.15, *rgb(colour, alpha))
    g.add_color_stop_rgba(0.85, *rgb(colour, alpha))
    g.add_color_stop_rgba(1, *rgb(colour, 0))
    cr.set_source(g)
    cr.rectangle(x0, y, x1 - x0, 1)
    cr.fill()


def diamond(cr, cx, cy, r, colour, alpha=1.0):
    cr.move_to(cx, cy - r)
    cr.line_to(cx + r, cy)
    cr.line_to(cx, cy + r)
    cr.line_to(cx - r, cy)
    cr.close_path()
    cr.set_source_rgba(*rgb(colour, alpha))
    cr.fill()


# ---------------------------------------------------------------------------------------------
# Main window title bar: left part (icon and title), a tile, and the right part under the
# title buttons. All 56 pixels high; the menu row sits 24 pixels below the top.
TITLE_H = 56


def title_ground(cr, w):
    cr.set_source(vgrad(0, TITLE_H, GROUND_HI, GROUND))
    cr.rectangle(0, 0, w, TITLE_H)
    cr.fill()
    # A faint upper band for the caption, a gold rule under the menu row.
    cr.set_source_rgba(*rgb(GOLD, 0.05))
    cr.rectangle(0, 0, w, 22)
    cr.fill()
    cr.set_source_rgba(*rgb(BORDER, 1))
    cr.rectangle(0, TITLE_H - 2, w, 1)
    cr.fill()
    cr.set_source_rgba(*rgb(GOLD_DK, 1))
    cr.rectangle(0, TITLE_H - 1, w, 1)
    cr.fill()


def title_bar():
    s, cr = surface(420, TITLE_H)
    title_ground(cr, 420)
    # A swept gold flourish under the caption, fading to the right.
    g = cairo.LinearGradient(0, 0, 420, 0)
    g.add_color_stop_rgba(0, *rgb(GOLD, 0.55))
    g.add_color_stop_rgba(1, *rgb(GOLD, 0))
    cr.set_source(g)
    cr.rectangle(30, 22, 390, 1)
    cr.fill()
    for i, x in enumerate((8, 16, 24)):
        diamond(cr, x + 100, 40, 2.5 - i * 0.5, GOLD, 0.7 - i * 0.2)
    save(s, "bg_top_l.png")

    s, cr = surface(16, TITLE_H)
    title_ground(cr, 16)
    save(s, "bg_top_m.png")

    s, cr = surface(260, TITLE_H)
    title_ground(cr, 260)
    # The title buttons' sill: a darker cap with a gold edge, at the top right.
    cr.set_source_rgba(*rgb(WELL, 0.85))
    rounded(cr, 110, -6, 160, 30, 6)
    cr.fill()
    cr.set_source_rgba(*rgb(BORDER, 0.9))
    cr.set_line_width(1)
    rounded(cr, 110.5, -6.5, 160, 30, 6)
    cr.stroke()
    save(s, "bg_top_r.png")

    s, cr = surface(20, 20)
    diamond(cr, 10, 10, 9.5, GOLD_DK)
    diamond(cr, 10, 10, 8, GOLD)
    diamond(cr, 10, 10, 5, GROUND)
    diamond(cr, 10, 10, 2.5, GOLD_HI)
    save(s, "logo.png")


def title_button(name, glyph):
    for state in (1, 2, 3):
        s, cr = surface(28, 22)
        if state > 1:
            cr.set_source_rgba(*rgb(RED if glyph == "close" else GOLD_DK, 0.9 if state == 2 else 0.6))
            rounded(cr, 1, 1, 26, 20, 3)
            cr.fill()
        col = GOLD_HI if state == 2 else GOLD
        off = 1 if state == 3 else 0
        cr.set_source_rgba(*rgb(col))
        cr.set_line_width(1.6)
        cx, cy = 14 + off, 11 + off
        if glyph == "close":
            cr.move_to(cx - 4.5, cy - 4.5); cr.line_to(cx + 4.5, cy + 4.5)
            cr.move_to(cx + 4.5, cy - 4.5); cr.line_to(cx - 4.5, cy + 4.5)
            cr.stroke()
        elif glyph == "min":
            cr.rectangle(cx - 5, cy + 3, 10, 1.6)
            cr.fill()
        elif glyph == "max":
            cr.set_line_width(1.3)
            cr.rectangle(cx - 5, cy - 4.5, 10, 9)
            cr.stroke()
            cr.rectangle(cx - 5, cy - 4.5, 10, 2)
            cr.fill()
        elif glyph == "restore":
            cr.set_line_width(1.2)
            cr.rectangle(cx - 2.5, cy - 5.5, 8, 7)
            cr.stroke()
            cr.set_source_rgba(*rgb(GROUND if state == 1 else (RED if False else GOLD_DK)))
            cr.rectangle(cx - 5.5, cy - 2.5, 8, 7)
            cr.fill()
            cr.set_source_rgba(*rgb(col))
            cr.rectangle(cx - 5.5, cy - 2.5, 8, 7)
            cr.stroke()
        elif glyph == "tray":
            cr.move_to(cx - 5, cy - 3); cr.line_to(cx, cy + 2); cr.line_to(cx + 5, cy - 3)
            cr.stroke()
            cr.rectangle(cx - 5, cy + 4, 10, 1.5)
            cr.fill()
        save(s, "%s0%d.png" % (name, state))


# Menu buttons: a 22 x 24 icon; the text beside it sits on the stretched "blur.png".
def menu_icon(name, draw, up="up"):
    for state, suffix in ((1, up), (2, "hover")):
        s, cr = surface(22, 24)
        col = GOLD_HI if state == 2 else GOLD
        if state == 2:
            g = cairo.RadialGradient(11, 12, 1, 11, 12, 12)
            g.add_color_stop_rgba(0, *rgb(GOLD_HI, 0.35))
            g.add_color_stop_rgba(1, *rgb(GOLD_HI, 0))
            cr.set_source(g)
            cr.paint()
        cr.set_source_rgba(*rgb(col))
        cr.set_line_width(1.5)
        draw(cr, 11, 12)
        save(s, name % suffix)


def icon_refresh(cr, cx, cy):
    cr.arc(cx, cy, 6, math.radians(40), math.radians(330))
    cr.stroke()
    cr.move_to(cx + 6.5, cy - 7); cr.line_to(cx + 6.8, cy - 1.5); cr.line_to(cx + 1.5, cy - 2.5)
    cr.close_path()
    cr.fill()


def icon_web(cr, cx, cy):
    cr.arc(cx, cy, 6.5, 0, 2 * math.pi)
    cr.stroke()
    cr.save()
    cr.translate(cx, cy)
    cr.scale(0.45, 1)
    cr.arc(0, 0, 6.5, 0, 2 * math.pi)
    cr.restore()
    cr.stroke()
    cr.move_to(cx - 6.5, cy); cr.line_to(cx + 6.5, cy)
    cr.stroke()


def icon_bbs(cr, cx, cy):
    rounded(cr, cx - 7, cy - 6, 14, 10, 2.5)
    cr.stroke()
    cr.move_to(cx - 3, cy + 4); cr.line_to(cx - 4, cy + 8); cr.line_to(cx + 1, cy + 4)
    cr.fill()
    for dx in (-3, 0, 3):
        cr.arc(cx + dx, cy - 1, 0.9, 0, 2 * math.pi)
        cr.fill()


def icon_boss(cr, cx, cy):
    rounded(cr, cx - 7, cy - 4, 14, 9, 1.5)
    cr.stroke()
    for dx in (-4, -1, 2, 5):
        cr.rectangle(cx + dx - 1.5, cy - 2, 1.8, 1.6)
        cr.rectangle(cx + dx - 1.5, cy + 1, 1.8, 1.6)
    cr.fill()


def menu_bar():
    menu_icon("button_refresh_%s.png", icon_refresh)
    menu_icon("button_web_%s.png", icon_web)
    menu_icon("button_bbs_%s.png", icon_bbs)
    menu_icon("BUTTON_BOSS_%s.png", icon_boss, up="UP")
    # Highlight behind menu texts: a soft gold wash, stretched by the drawing code.
    s, cr = surface(16, 24)
    g = cairo.LinearGradient(0, 0, 0, 24)
    g.add_color_stop_rgba(0, *rgb(GOLD, 0))
    g.add_color_stop_rgba(0.5, *rgb(GOLD, 0.16))
    g.add_color_stop_rgba(1, *rgb(GOLD, 0))
    cr.set_source(g)
    cr.paint()
    cr.set_source_rgba(*rgb(GOLD, 0.45))
    cr.rectangle(0, 21, 16, 1)
    cr.fill()
    save(s, "blur.png")


# ---------------------------------------------------------------------------------------------
# Frames. Buttons come in normal / hover / pressed; names follow the launcher script.
def plate_button(name_fmt, w, h, label, size=14, states=(1, 2, 3), style="gold"):
    for state in states:
        s, cr = surface(w, h)
        hot = state == 2
        pressed = state == 3
        if style == "gold":
            top, bottom = ((0x6E, 0x55, 0x33), (0x3A, 0x2C, 0x1C)) if hot else \
                          ((0x4A, 0x3A, 0x27), (0x24, 0x1C, 0x14))
            if pressed:
                top, bottom = bottom, top
        else:  # red call to action
            top, bottom = (RED_HI, RED) if hot else (RED, (0x5E, 0x19, 0x14))
            if pressed:
                top, bottom = bottom, top
        cr.set_source(vgrad(0, h, top, bottom))
        rounded(cr, 1, 1, w - 2, h - 2, 4)
        cr.fill()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(GOLD_HI if hot else BORDER))
        rounded(cr, 1.5, 1.5, w - 3, h - 3, 4)
        cr.stroke()
        cr.set_source_rgba(*rgb(GOLD, 0.25 if not pressed else 0.1))
        cr.rectangle(4, 2.5, w - 8, 1)
        cr.fill()
        off = 1 if pressed else 0
        glow_text(cr, label, w / 2 + off, h / 2 + off, size, GOLD_HI if hot else GOLD, "center")
        save(s, name_fmt % state)


def glyph_button(name_fmt, w, h, glyph, states, frame=True):
    for state in states:
        s, cr = surface(w, h)
        hot = state == 2
        pressed = state == 3
        cx, cy = w / 2 + (1 if pressed else 0), h / 2 + (1 if pressed else 0)
        r = min(w, h) / 2 - 2
        if frame:
            cr.arc(cx, cy, r, 0, 2 * math.pi)
            cr.set_source_rgba(*rgb(RED if hot and glyph == "x" else GOLD_DK, 0.95 if hot else 0.7))
            cr.fill_preserve()
            cr.set_source_rgba(*rgb(GOLD_HI if hot else BORDER))
            cr.set_line_width(1.2)
            cr.stroke()
        cr.set_source_rgba(*rgb(GOLD_HI if hot else GOLD))
        cr.set_line_width(max(1.4, r / 6))
        k = r * 0.45
        if glyph == "x":
            cr.move_to(cx - k, cy - k); cr.line_to(cx + k, cy + k)
            cr.move_to(cx + k, cy - k); cr.line_to(cx - k, cy + k)
        else:
            cr.move_to(cx - k, cy); cr.line_to(cx + k, cy)
        cr.stroke()
        save(s, name_fmt % state)


def panel(cr, x, y, w, h, r=10):
    # Drop shadow, body, double gold border.
    for i in range(8, 0, -1):
        cr.set_source_rgba(0, 0, 0, 0.05)
        rounded(cr, x - i + 2, y - i + 4, w + 2 * i - 4, h + 2 * i - 4, r + i)
        cr.fill()
    cr.set_source(vgrad(y, y + h, PANEL, GROUND))
    rounded(cr, x, y, w, h, r)
    cr.fill()
    cr.set_line_width(2)
    cr.set_source_rgba(*rgb(BORDER))
    rounded(cr, x + 1, y + 1, w - 2, h - 2, r)
    cr.stroke()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(GOLD_DK, 0.9))
    rounded(cr, x + 4.5, y + 4.5, w - 9, h - 9, max(2, r - 3))
    cr.stroke()


def moon_art(cr, cx, cy, r):
    # Key art of the launcher frame: a gold moon over layered mountain ridges.
    g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r)
    g.add_color_stop_rgba(0, *rgb((0xF4, 0xDA, 0xA0)))
    g.add_color_stop_rgba(0.6, *rgb(GOLD_HI))
    g.add_color_stop_rgba(1, *rgb((0x8A, 0x62, 0x34)))
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill()
    halo = cairo.RadialGradient(cx, cy, r, cx, cy, r * 1.35)
    halo.add_color_stop_rgba(0, *rgb(GOLD_HI, 0.35))
    halo.add_color_stop_rgba(1, *rgb(GOLD_HI, 0))
    cr.arc(cx, cy, r * 1.35, 0, 2 * math.pi)
    cr.set_source(halo)
    cr.fill()
    ridges = [
        (0.45, (0x3A, 0x2C, 0x1F), [(-1.4, 0.55), (-0.9, 0.05), (-0.5, 0.35), (0.0, -0.1), (0.5, 0.3), (1.0, 0.0), (1.5, 0.5)]),
        (0.75, (0x24, 0x1B, 0x13), [(-1.5, 0.75), (-1.0, 0.35), (-0.4, 0.6), (0.2, 0.25), (0.8, 0.55), (1.5, 0.4)]),
        (1.0, (0x12, 0x0E, 0x0A), [(-1.6, 0.95), (-0.9, 0.62), (-0.2, 0.82), (0.5, 0.6), (1.1, 0.8), (1.6, 0.7)]),
    ]
    for alpha, colour, pts in ridges:
        cr.move_to(cx + pts[0][0] * r, cy + r * 2.6)
        for px, py in pts:
            cr.line_to(cx + px * r, cy + py * r)
        cr.line_to(cx + pts[-1][0] * r, cy + r * 2.6)
        cr.close_path()
        cr.set_source_rgba(*rgb(colour, alpha))
        cr.fill()


def launcher_frame():
    W, H = 1200, 780
    s, cr = surface(W, H)
    # Left key art, faded at its lower edge so the layered window melts into the desktop.
    cr.save()
    cr.rectangle(0, 60, 470, 700)
    cr.clip()
    moon_art(cr, 250, 330, 170)
    cr.restore()
    # Gone before the clip's lower edge, and towards the panel, so no clip edge shows below it.
    fade = cairo.LinearGradient(0, 680, 0, 756)
    fade.add_color_stop_rgba(0, 0, 0, 0, 0)
    fade.add_color_stop_rgba(1, 0, 0, 0, 1)
    cr.set_operator(cairo.OPERATOR_DEST_OUT)
    cr.rectangle(0, 680, 470, 100)
    cr.set_source(fade)
    cr.fill()
    towards_panel = cairo.LinearGradient(424, 0, 466, 0)
    towards_panel.add_color_stop_rgba(0, 0, 0, 0, 0)
    towards_panel.add_color_stop_rgba(1, 0, 0, 0, 1)
    cr.rectangle(424, 0, W - 424, H)
    cr.set_source(towards_panel)
    cr.fill()
    side = cairo.LinearGradient(0, 0, 60, 0)
    side.add_color_stop_rgba(0, 0, 0, 0, 1)
    side.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.rectangle(0, 0, 60, H)
    cr.set_source(side)
    cr.fill()
    cr.set_operator(cairo.OPERATOR_OVER)
    glow_text(cr, "ZOLVA", 250, 588, 64, GOLD_HI, "center", bold=True)
    text(cr, "微 端 启 动 器", 250, 640, 22, GOLD, "center")
    ornament_line(cr, 120, 380, 664, GOLD)
    # The main panel, its header, the navigation row, the page well and the footer.
    panel(cr, 420, 140, 770, 600, 12)
    cr.set_source(vgrad(146, 210, GROUND_HI, PANEL))
    cr.rectangle(426, 146, 758, 60)
    cr.fill()
    ornament_line(cr, 440, 1170, 206, BORDER)
    diamond(cr, 452, 176, 6, GOLD)
    diamond(cr, 452, 176, 2.5, GROUND)
    glow_text(cr, "欢迎进入游戏", 470, 176, 20, GOLD_HI)
    text(cr, "登录账号后选择服务器即可开始", 620, 178, 13, GOLD, alpha=0.75)
    # Page well (the web page covers 446,284 - 1126,654).
    cr.set_source_rgba(*rgb(WELL))
    cr.rectangle(440, 278, 692, 382)
    cr.fill()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(BORDER))
    cr.rectangle(440.5, 278.5, 691, 381)
    cr.stroke()
    text(cr, "正在加载页面…", 786, 468, 15, GOLD_DK, "center")
    ornament_line(cr, 440, 1170, 676, GOLD_DK)
    text(cr, "健康游戏忠告：抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。", 446, 692, 12, GOLD, alpha=0.6)
    text(cr, "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。", 446, 712, 12, GOLD, alpha=0.6)
    save(s, "bg.png")

    glyph_button("close%d.png", 56, 45, "x", (1, 2))        # "close3.png" is not carried
    glyph_button("min%d.png", 40, 38, "-", (1, 2, 3))
    plate_button("clear%d.png", 76, 29, "清理缓存", 12, (1, 2))
    for name, label in (("web", "官方网站"), ("charge", "账号充值"), ("bbs", "游戏论坛"), ("faq", "常见问题")):
        plate_button(name + "%d.png", 110, 35, label, 15)


def small_frame(W, H, title):
    # The opaque small frames' ground: a caption strip with its title over a dark panel.
    s, cr = surface(W, H)
    cr.set_source(vgrad(0, H, PANEL, GROUND))
    cr.paint()
    cr.set_source(vgrad(0, 26, GROUND_HI, PANEL))
    cr.rectangle(0, 0, W, 26)
    cr.fill()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(BORDER))
    cr.rectangle(0.5, 0.5, W - 1, H - 1)
    cr.stroke()
    ornament_line(cr, 0, W, 26, BORDER)
    diamond(cr, 14, 13, 4, GOLD)
    text(cr, title, 24, 13, 13, GOLD_HI)
    return s, cr


def boss_frame():
    W, H = 349, 164
    s, cr = small_frame(W, H, "老板键设置")
    text(cr, "快捷键：", 128, 67, 13, GOLD, "right")
    # Frames behind the native controls.
    cr.set_source_rgba(*rgb(BORDER))
    cr.rectangle(132.5, 52.5, 104, 30)
    cr.stroke()
    cr.rectangle(134.5, 100.5, 18, 18)
    cr.stroke()
    text(cr, "启用老板键", 160, 110, 13, GOLD)
    text(cr, "按下快捷键即可隐藏或显示游戏窗口", W / 2, 142, 12, GOLD, "center", alpha=0.65)
    save(s, "setboss_bg.png")
    plate_button("set_ok%d.png", 70, 26, "确定", 13, (1, 2))
    glyph_button("set_close%d.png", 19, 19, "x", (1, 2), frame=False)


def server_list_frame():
    # The drop-down's server list: a title strip, the current server's name (a label) and a
    # frame behind the list box; the confirm and close buttons are the boss-key frame's.
    W, H = 300, 110
    s, cr = small_frame(W, H, "选择服务器")
    cr.set_source_rgba(*rgb(BORDER))
    cr.rectangle(18.5, 68.5, 174, 30)
    cr.stroke()
    save(s, "serverlist_bg.png")


def plugin_frames():
    W, H = 554, 275
    for name, lines in (
        ("plugin1_bg.png", ["检测到您的电脑尚未安装游戏插件", "安装后即可获得更流畅的游戏体验"]),
        ("plugin2_bg.png", ["插件安装程序已经启动", "请按照安装向导的提示完成安装", "完成后点击此处关闭本窗口"]),
    ):
        s, cr = surface(W, H)
        panel(cr, 12, 30, W - 24, H - 40, 10)
        cr.set_source(vgrad(36, 70, GROUND_HI, PANEL))
        cr.rectangle(18, 36, W - 36, 32)
        cr.fill()
        ornament_line(cr, 18, W - 18, 68, BORDER)
        diamond(cr, 34, 52, 5, GOLD)
        text(cr, "游戏插件", 46, 52, 14, GOLD_HI)
        if name == "plugin1_bg.png":
            # A plug emblem on the left, the message on the right.
            cx, cy = 110, 150
            cr.arc(cx, cy, 46, 0, 2 * math.pi)
            cr.set_source_rgba(*rgb(GOLD_DK, 0.6))
            cr.fill()
            cr.set_source_rgba(*rgb(GOLD))
            rounded(cr, cx - 16, cy - 12, 32, 26, 5)
            cr.fill()
            cr.rectangle(cx - 10, cy - 26, 5, 14)
            cr.rectangle(cx + 5, cy - 26, 5, 14)
            cr.rectangle(cx - 3, cy + 14, 6, 16)
            cr.fill()
            for i, line in enumerate(lines):
                text(cr, line, 190, 110 + i * 26, 15, GOLD if i else GOLD_HI)
        else:
            cx, cy = 110, 150
            cr.set_source_rgba(*rgb(GOLD))
            cr.set_line_width(5)
            cr.new_sub_path()   # no line from the title text's end point to the arc
            cr.arc(cx, cy, 34, math.radians(-60), math.radians(240))
            cr.stroke()
            cr.move_to(cx - 12, cy); cr.line_to(cx - 2, cy + 11); cr.line_to(cx + 16, cy - 12)
            cr.stroke()
            for i, line in enumerate(lines):
                text(cr, line, 190, 110 + i * 26, 15, GOLD if i else GOLD_HI)
        save(s, name)
    plate_button("plugin1_ok%d.png", 128, 31, "立即安装", 15, (1, 2, 3), style="red")
    glyph_button("plugin_close%d.png", 20, 18, "x", (1, 2), frame=False)


def copy_frame():
    W, H = 550, 275
    s, cr = surface(W, H)
    cr.set_source(vgrad(0, H, PANEL, GROUND))
    cr.paint()
    cr.set_source(vgrad(30, 70, GROUND_HI, PANEL))
    cr.rectangle(0, 30, W, 38)
    cr.fill()
    cr.set_source_rgba(*rgb(GROUND))
    cr.rectangle(0, 0, W, 30)
    cr.fill()
    ornament_line(cr, 0, W, 68, BORDER)
    # A hairline closes the caption rail above the header.
    cr.set_source_rgba(*rgb(GOLD_DK, 0.8))
    cr.set_line_width(1)
    cr.move_to(0, 30.5)
    cr.line_to(W, 30.5)
    cr.stroke()
    cr.set_line_width(2)
    cr.set_source_rgba(*rgb(BORDER))
    cr.rectangle(1, 1, W - 2, H - 2)
    cr.stroke()
    diamond(cr, 22, 49, 5, GOLD)
    text(cr, "安装微端", 34, 49, 14, GOLD_HI)
    text(cr, "正在将微端复制到本地，请稍候…", W / 2, 118, 15, GOLD_HI, "center")
    text(cr, "复制进度", 272, 169, 13, GOLD, "right")
    cr.set_source_rgba(*rgb(BORDER))
    cr.set_line_width(1)
    cr.rectangle(281.5, 160.5, 168, 17)
    cr.stroke()
    text(cr, "完成后将自动启动游戏", W / 2, 214, 12, GOLD, "center", alpha=0.65)
    save(s, "copybg.png")
    # Progress fill and track, as wide as the bar.
    s, cr = surface(165, 14)
    cr.set_source(vgrad(0, 14, GOLD_HI, (0x9A, 0x74, 0x3E)))
    cr.paint()
    cr.set_source_rgba(1, 1, 1, 0.25)
    cr.rectangle(0, 1, 165, 2)
    cr.fill()
    save(s, "copypg1.png")
    s, cr = surface(165, 14)
    cr.set_source(vgrad(0, 14, WELL, (0x22, 0x1B, 0x13)))
    cr.paint()
    save(s, "copypg2.png")


def loading_animation():
    """24 frames of a gold ring of twelve dots with a travelling bright head, on the loading
    screen's ground (0x111111), as an animated GIF at 83 ms per frame."""
    size = 80
    frames = []
    for f in range(24):
        s, cr = surface(size, size)
        cr.set_source_rgb(17 / 255.0, 17 / 255.0, 17 / 255.0)
        cr.paint()
        c = size / 2
        for i in range(12):
            a = 2 * math.pi * i / 12 - math.pi / 2
            head = (f / 2.0) % 12
            age = (head - i) % 12
            alpha = max(0.15, 1.0 - age / 7.0)
            r = 4.2 if age < 1 else 3.2
            cr.arc(c + 30 * math.cos(a), c + 30 * math.sin(a), r, 0, 2 * math.pi)
            cr.set_source_rgba(*rgb(GOLD_HI if age < 1 else GOLD, alpha))
            cr.fill()
        cr.arc(c, c, 22, 0, 2 * math.pi)
        cr.set_source_rgba(*rgb(GOLD_DK, 0.5))
        cr.set_line_width(1)
        cr.stroke()
        data = bytes(s.get_data())
        img = Image.frombuffer("RGBA", (size, size), data, "raw", "BGRA", 0, 1).convert("RGB")
        frames.append(img)
    # One shared palette keeps the frames from flickering between quantisations.
    pal = frames[0].quantize(colors=64, method=Image.Quantize.MEDIANCUT)
    q = [fr.quantize(palette=pal, dither=Image.Dither.NONE) for fr in frames]
    q[0].save(os.path.join(OUT, "IDR_LOADING.gif"), save_all=True, append_images=q[1:],
              duration=83, loop=0, optimize=False, disposal=1)


def main():
    os.makedirs(OUT, exist_ok=True)
    title_bar()
    for name, glyph in (("tray", "tray"), ("mini", "min"), ("max", "max"), ("restore", "restore"),
                        ("gameclose", "close")):
        title_button(name, glyph)
    menu_bar()
    launcher_frame()
    boss_frame()
    server_list_frame()
    plugin_frames()
    copy_frame()
    loading_animation()
    return 0


if __name__ == "__main__":
    sys.exit(main())
