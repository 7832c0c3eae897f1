-- Default launcher script of the micro-client, carried in the program as "LAUNCHER.LUA".
-- It configures one operator and one game: command-line switches, the main window's skin,
-- the launcher frame and its dialog frames, the first page and the main window's size.

-- Operator addresses: a demo deployment served on the loopback address.
local site = "http://127.0.0.1:18080"
local dlurl = site .. "/download/list?from=client&s="
local entry = site .. "/login"
local logout = site .. "/logout"
local servers = site .. "/servers"
local servers2 = ""
local gamepage = site .. "/game/play?server="
local gamepage2 = "http://localhost:18080/game/login"
local weburl = site .. "/"
local bbsurl = site .. "/forum"
local chargeurl = site .. "/recharge"
local faqurl = site .. "/faq"
local pluginurl = site .. "/download/zolvasetup.exe"
local mcurl = site .. "/download/client.exe"
local mcmd5url = site .. "/download/client.md5"
local revokedurl = site .. "/download/revoked.bin"
local infourl = site .. "/info?server={server}"

-- Layout of the launcher frame.
local bgw, bgh = 1200, 780
local webx, weby, webw, webh = 446, 284, 680, 370

local DEFAULT_CURSOR = 0
local HAND_CURSOR = 1

-- The shell's messages (WM_USER + 100 to WM_USER + 105).
local MSG_CS = 1024 + 100
local MSG_LOGOFF = 1024 + 101
local MSG_SETBOSS = 1024 + 102
local MSG_CONFIRM = 1024 + 103
local MSG_CLOSEFRM = 1024 + 104
local MSG_SETUPPLUGIN = 1024 + 105

-- Frame ids.
local BOSS_WIN = 2
local PLUGIN_WIN = 4
local PLUGIN2_WIN = 5
local COPYING_WIN = 6

local check_hotkey_id = 0

local lc = _launcher

-- 1. Identity.
lc.title = "Zolva Demo"
lc.appName = "zolvademo"
lc.useCurrentPath = false

-- 2. Switches. The search looks at a lower-cased copy; removal works on the text as given.
local args = lc.cmd
local lower = string.lower(args)

if not string.find(lower, "/noshortcut", 1, true) then
  lc:createShortcut(lc.title)
else
  args = string.gsub(args, "/noshortcut", "")
  lc.passArgs = "/noshortcut"
end

if string.find(lower, "/regserver", 1, true) then
  lc:abort()
  return
end

if string.find(lower, "/copy", 1, true) then
  lc:copyTo((string.gsub(args, "/copy ", "")))
  args = ""
end

if string.find(lower, "/delete", 1, true) then
  lc:deleteFile((string.gsub(args, "/delete ", "")))
  args = ""
end

-- 3. Main window.
lc.resizable = true
lc.maximAtStart = true
lc.borderWidth = 2
lc.borderColor = 0x806142
lc:setMinSize(970, 700)
lc:setCustomMenuBarMargins(24, 150, 97, 2)
lc:setCustomTitleBarIcon("logo.png")
lc:setCustomTitleBarBackground("bg_top_l.png", "bg_top_m.png", "bg_top_r.png")

-- 4. Title buttons; from the right edge: close, maximise or restore, minimise, tray.
lc:addCustomTrayButton(4, "tray01.png", "tray02.png", "tray03.png", "")
lc:addCustomMinButton(3, "mini01.png", "mini02.png", "mini03.png", "")
lc:addCustomMaxButton(2, "max01.png", "max02.png", "max03.png", "")
lc:addCustomRestoreButton(2, "restore01.png", "restore02.png", "restore03.png", "")
lc:addCustomCloseButton(1, "gameclose01.png", "gameclose02.png", "gameclose03.png", "")

-- 5. Custom menus.
lc:addCustomURLMenu(false, 1, 0, "", "user.png", "user.png", "user.png", "欢迎登录!", 3, "blur.png")
lc:addCustomUserMenu(false, 2, "", "", "", "", "user_name", "logout_url", 2, "blur.png")
lc:addCustomDropDownMenu(false, 3, "drop01.png", "drop02.png", "drop03.png",
  "server_name", "server_name", "server_url")
lc:addCustomIMMenu(true, 7, "button_im_up.png", "button_im_hover.png", "button_im_up.png",
  "VIP专线", "gsurl", "", 2, "blur.png", "")
lc:addCustomRefreshMenu(true, 6, "button_refresh_up.png", "button_refresh_hover.png",
  "button_refresh_up.png", "刷新", 2, "blur.png")
lc:addCustomURLMenu(true, 3, 0, weburl, "button_web_up.png", "button_web_hover.png",
  "button_web_up.png", "官网", 2, "blur.png")
lc:addCustomURLMenu(true, 2, 0, bbsurl, "button_bbs_up.png", "button_bbs_hover.png",
  "button_bbs_up.png", "论坛", 2, "blur.png")
lc:addCustomBossMenu(true, 1, "BUTTON_BOSS_UP.png", "BUTTON_BOSS_hover.png", "BUTTON_BOSS_UP.png",
  "老板键", 2, "blur.png")

local function centred(w, h)
  return math.floor((lc.screenWidth - w) / 2), math.floor((lc.screenHeight - h) / 2)
end

local function browser(url)
  return function() lc:browse(url) end
end

-- 6. The launcher frame (frame 0).
local x, y = centred(bgw, bgh)
lc:resize(x, y, bgw, bgh, 0)
lc:setBackground("bg.png", 0)
lc:addCloseButton(1146, 148, 56, 45, "close1.png", "close2.png", "close3.png", 0)
lc:addMinimizeButton(1106, 132, 40, 38, "min1.png", "min2.png", "min3.png", 0)
local clean = lc:addUserButton(978, 692, 76, 29, "clear1.png", "clear2.png", "clear1.png", HAND_CURSOR, 0)
clean.onClick = function() lc:cleanCache() end
local web = lc:addUserButton(632, 222, 110, 35, "web1.png", "web2.png", "web3.png", HAND_CURSOR, 0)
web.onClick = browser(weburl)
local charge = lc:addUserButton(752, 222, 110, 35, "charge1.png", "charge2.png", "charge3.png", HAND_CURSOR, 0)
charge.onClick = browser(chargeurl)
local bbs = lc:addUserButton(872, 222, 110, 35, "bbs1.png", "bbs2.png", "bbs3.png", HAND_CURSOR, 0)
bbs.onClick = browser(bbsurl)
local faq = lc:addUserButton(992, 222, 110, 35, "faq1.png", "faq2.png", "faq3.png", HAND_CURSOR, 0)
faq.onClick = browser(faqurl)

-- 7. Boss-key frame.
x, y = centred(349, 164)
lc:newFrameWin(BOSS_WIN, "老板键", x, y, 349, 164, 2)
lc:setBackground("setboss_bg.png", BOSS_WIN)
local bossok = lc:addUserButton(244, 54, 70, 26, "set_ok1.png", "set_ok2.png", "set_ok1.png",
  DEFAULT_CURSOR, BOSS_WIN)
bossok.onClick = function() lc:sendMsg(MSG_SETBOSS, BOSS_WIN, 0) end
lc:addCloseButton(330, 3, 19, 19, "set_close1.png", "set_close2.png", "set_close1.png", BOSS_WIN)
lc:addCheckBox(check_hotkey_id, 136, 102, 15, 15, BOSS_WIN)
lc:addHotkeyBox(check_hotkey_id, 134, 54, 100, 26, "黑体", 0xfff064, 12, 0xffff00, BOSS_WIN)

-- 8. Plug-in prompt frame.
x, y = centred(554, 275)
lc:newFrameWin(PLUGIN_WIN, lc.title, x, y, 554, 275, 0)
lc:setBackground("plugin1_bg.png", PLUGIN_WIN)
local setup = lc:addUserButton(290, 172, 128, 31, "plugin1_ok1.png", "plugin1_ok2.png", "plugin1_ok3.png",
  DEFAULT_CURSOR, PLUGIN_WIN)
setup.onClick = function() lc:sendMsg(MSG_SETUPPLUGIN, PLUGIN_WIN, 0) end
lc:addCloseButton(518, 40, 20, 18, "plugin_close1.png", "plugin_close2.png", "plugin_close1.png", PLUGIN_WIN)

-- 9. Plug-in setup frame; its large second close button has no image on purpose.
lc:newFrameWin(PLUGIN2_WIN, lc.title, x, y, 554, 275, 0)
lc:setBackground("plugin2_bg.png", PLUGIN2_WIN)
lc:addCloseButton(518, 40, 20, 18, "plugin_close1.png", "plugin_close2.png", "plugin_close1.png", PLUGIN2_WIN)
lc:addCloseButton(0, 33, 356, 205, "plugin2_close.png", "plugin2_close.png", "plugin2_close.png", PLUGIN2_WIN)

-- 10. Copy progress frame.
x, y = centred(550, 275)
lc:newFrameWin(COPYING_WIN, lc.title, x, y, 550, 275, 1)
lc:setBackground("copybg.png", COPYING_WIN)
lc:addCloseButton(518, 40, 20, 18, "plugin_close1.png", "plugin_close2.png", "plugin_close1.png", COPYING_WIN)
lc:addProgressBar(0, 283, 162, 165, 14, "黑体", 0xffffff, 14, 1, "copypg1.png", "copypg2.png", COPYING_WIN)

-- 11. Loader and game pages.
lc:setLoader("zolva3d.lod")
-- Which loader builds may run: a signed loader must be signed by one of trustedPublishers; an
-- unsigned one must have its MD5 (32 hexadecimal digits, any case) in acceptedLoaderDigests.
-- With both lists empty no loader runs. A build listed at revocationListUrl is stopped, and
-- the player is told to contact supportContact. Lists are Lua tables of strings.
lc.trustedPublishers = { "Zolva Demo Games" }
lc.acceptedLoaderDigests = {}
lc.revocationListUrl = revokedurl
lc.supportContact = faqurl
lc:setQuietURLs(gamepage, gamepage2)
-- Who is logged in and on which servers: asked when the game page is found, with the page's
-- cookies; the reply fills the user menu, the server menu and the IM menu.
lc:setInfoServer(infourl, "server", "", "status", "ok", "")

-- 12. First page.
if string.len(args) > 3 then
  local blank = string.find(args, " ", 1, true)
  local word = blank and string.sub(args, 1, blank - 1) or args
  if string.find(word, entry) or string.find(word, logout) or string.find(word, servers)
      or string.find(word, servers2) then
    lc:setFrameURLs(entry, logout, servers, servers2)
    lc:setExitURL(servers .. "?_t=" .. lc.tick)
    lc:addWebWindow(webx, weby, webw, webh, word, 2, true)
  else
    lc:startGame(word)
  end
else
  local name = string.gsub(lc.exeName, "%[%d%]", "")
  lc:setFrameURLs(entry, logout, servers, servers2)
  lc:setFrameURLs(dlurl)
  lc:setExitURL(servers .. "?_t=" .. lc.tick)
  lc:checkMC(mcurl, mcmd5url)
  local first
  local rest = string.match(name, "^[^%-]+%-(.+)%.[eE][xX][eE]$")
  if rest then
    first = dlurl .. rest
  else
    local page = entry
    local tail = string.match(name, "^[^%-_]+_(.+)%.[eE][xX][eE]$")
    if tail then
      page = page .. "?eno=" .. string.sub(tail, 1, 10) .. "&mac=" .. lc:getMACAddress()
    end
    first = page .. "?_t=" .. lc.tick
  end
  lc:addWebWindow(webx, weby, webw, webh, first, 2, true)
end

-- 13. Browser plug-in setup program.
lc:setupPlugin(pluginurl)

-- 14. Main window size by screen area.
local sizes = {
  [480000] = {800, 500},   -- 800 x 600
  [786432] = {1000, 700},  -- 1024 x 768
  [997056] = {1000, 800},  -- 1154 x 864
  [1228800] = {1100, 900}, -- 1280 x 960
  [1310720] = {1100, 900}, -- 1280 x 1024
  [921600] = {1150, 650},  -- 1280 x 720
  [983040] = {1150, 650},  -- 1280 x 768
  [1024000] = {1150, 650}, -- 1280 x 800
  [1044480] = {1150, 650}, -- 1360 x 768
  [1049088] = {1350, 850}, -- 1366 x 768
  [1296000] = {1350, 850}, -- 1440 x 900
  [1440000] = {1350, 850}, -- 1600 x 900
  [1638400] = {1350, 850}, -- 1600 x 1024
  [1764000] = {1350, 850}, -- 1680 x 1050
  [2073600] = {1350, 850}, -- 1920 x 1080
}
local sw, sh = lc.screenWidth, lc.screenHeight
if not sw or not sh or sw == 0 or sh == 0 then
  lc.width, lc.height = 700, 550
else
  local size = sizes[sw * sh] or {1000, 700}
  lc.width, lc.height = size[1], size[2]
end
