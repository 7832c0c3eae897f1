local link, getters = ...   -- what these makers build: see LuaClassIndex.cpp
local function direct(record, handler)
  return function(t, k)
    local v = record[k]
    if v ~= nil then return v end
    return handler(t, k)
  end
end
local function general(record, named, fallback)
  return function(t, k)
    local l = link[t]
    if l == nil then return end
    local v = l[k]
    if v ~= nil then return v end
    local lookup = link[l]
    if lookup ~= nil then
      v = lookup[k]
      if v ~= nil then return v end
    else
      lookup = l
    end
    local mirror = getters[lookup]
    if mirror ~= nil then
      local getter = mirror[k]
      if getter ~= nil then return (getter(t)) end
    end
    return fallback(t, k)
  end
end
return direct, general
