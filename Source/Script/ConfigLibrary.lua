-- The script-side configuration library "__luaconf"; what it does: see LuaConfig.cpp.
local expand = ...
local hosts = {}
local gmt = getmetatable(_G)
if type(gmt) ~= "table" then
  gmt = {}
  setmetatable(_G, gmt)
end
gmt[1] = hosts
local previous = gmt.__index
gmt.__index = function(t, k)
  local h = hosts[k]
  if h ~= nil then return h end
  if type(previous) == "function" then return previous(t, k) end
  if type(previous) == "table" then return previous[k] end
  return nil
end

local contents = setmetatable({}, { __mode = "k" })
local function readonly(t)
  for k, v in next, t do
    if type(v) == "table" then t[k] = readonly(v) end
  end
  local view = {}
  contents[view] = t
  return setmetatable(view, {
    __index = t,
    __newindex = function() error("configuration tables are read-only", 2) end,
    __len = function() return #t end,
    __metatable = "configuration",
  })
end

local lib = {}
function lib.box(host)
  local t = expand(host)
  if type(t) ~= "table" then error("not a configuration host", 2) end
  return readonly(t)
end
function lib.isconfig(view) return contents[view] ~= nil end
function lib.pairs(view)
  local t = contents[view] or view
  local k
  return function()
    local v
    k, v = next(t, k)
    return k, v
  end
end
function lib.ipairs(view)
  local t = contents[view] or view
  local i = 0
  return function()
    i = i + 1
    local v = t[i]
    if v ~= nil then return i, v end
  end
end
function lib.len(view)
  local t = contents[view] or view
  return #t
end
__luaconf = lib
