-- A launcher script that starts the demo site's loader directly (start mode 2): no pages, so it
-- also runs where no web view can render. serve.sh --direct fills in the addresses and digest.
local site = "@SITE@"
local lc = _launcher

lc.title = "Zolva Direct"
lc.appName = "zolvadirect"
-- Everything (data folder, loader, logs) stays beside this script.
lc.useCurrentPath = true
lc.width, lc.height = 960, 640
lc:setMinSize(800, 600)
lc.borderWidth = 2
lc.borderColor = 0x806142
lc:setCustomTitleBarIcon("logo.png")
lc:setCustomTitleBarBackground("bg_top_l.png", "bg_top_m.png", "bg_top_r.png")
lc:addCustomMinButton(2, "mini01.png", "mini02.png", "mini03.png", "")
lc:addCustomCloseButton(1, "gameclose01.png", "gameclose02.png", "gameclose03.png", "")
-- The exit question in the site's language.
lc:setPrompts("Quit Zolva Direct?", "", "", "")

-- The self-update check runs only with the copy progress frame (frame 6).
local screenWidth, screenHeight = lc.screenWidth, lc.screenHeight
lc:newFrameWin(6, lc.title, math.floor((screenWidth - 550) / 2), math.floor((screenHeight - 275) / 2), 550, 275, 1)
lc:setBackground("copybg.png", 6)
lc:addCloseButton(518, 40, 20, 18, "plugin_close1.png", "plugin_close2.png", "plugin_close1.png", 6)
lc:addProgressBar(0, 283, 162, 165, 14, "黑体", 0xffffff, 14, 1, "copypg1.png", "copypg2.png", 6)
lc:checkMC(site .. "/download/client.exe", site .. "/download/client.md5")

-- The published loader: accepted by its digest, fetched from its host or, when that one stays
-- silent, from the alternative host ("cdnip").
lc.trustedPublishers = {}
lc.acceptedLoaderDigests = { "@LOADER_MD5@" }
lc.revocationListUrl = site .. "/download/revoked.bin"
lc.supportContact = site .. "/faq"
lc:startLoader("zolva3d.lod", "liburl=@SOURCE@/download/zolva3d.lod", "libmd5=@LOADER_MD5@", "cdnip=@CDN@",
  "server=1", "realm=dawn")
