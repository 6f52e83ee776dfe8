-- The shape benchmark's program in Lua 5.4, for comparison with the PLC
-- executor: the same loop over the same data, cycle after cycle.
--   lua5.4 shape.lua CYCLES   prints the nanoseconds the cycles took
local cycles = tonumber(arg[1]) or 10000
local a = {}
for i = 1, 80 do a[i] = 0 end
local state = { r = 0.0, gLimit = 1000 }
local sum = { v = 0, total = 0 }
local function Sum(fb)
    fb.total = fb.total + fb.v
end
local function Cycle()
    for i = 1, 80 do
        if a[i] > state.gLimit then
            a[i] = 0
        else
            a[i] = a[i] + i
        end
        state.r = state.r * 0.99 + 1.5
        sum.v = a[i]
        Sum(sum)
    end
end
local start = os.clock()
for _ = 1, cycles do Cycle() end
local elapsed = os.clock() - start
io.write(string.format("%.0f\n", elapsed * 1e9))
