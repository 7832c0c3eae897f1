-- The makers of a class record's "__index" (loaded once per state; see LuaClassIndex.cpp).
-- Each class record's "__index" runs in the VM, so a method or class value found in the class
-- record costs no native call; only a getter (or a key no lookup knows) reaches native code.
-- Two shapes: while no object of the class has private storage, every object's link is the
-- class record, so the walk needs no lookup keyed by the object (such lookups leave the
-- interpreter's fast path): direct() looks in the record, then asks the native getter walk.
-- The first object with private storage switches its class to general(): the native
-- PropertyRead's walk in the same order (raw, link, link's link, the class record's handlers),
-- with named getters found through a mirror keyed by the name and anything else (non-string
-- keys, the default getter) left to the fallback, PropertyRead itself.
-- Link tables never carry metatables, so plain indexing on them is raw.
local link, getters = ...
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
