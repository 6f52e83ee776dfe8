-- The instruction-list mix in Lua 5.4, for comparison with the PLC
-- executor: the same loads, stores and calls, cycle after cycle.
--   lua5.4 ilmix.lua CYCLES   prints the nanoseconds the cycles took
local cycles = tonumber(arg[1]) or 10000
local g = { gTicks = 0, gSetpoint = 50.0, gEnable = true }
local m = { n = 0, k = 0, v = 0, cnt = 0, acc = 0, ticks = 0, x = 0.0, y = 0.0,
            a = false, b = false, c = false, q = false, flag = false }
local ctl = { sp = 0.0, pv = 0.0, out = 0.0, acc = 0.0, err = 0.0 }
local edge = { ["in"] = false, rise = false, last = false }

local function Clamp(v, lo, hi)
    local r
    if v < lo then
        r = lo
    else
        if v > hi then r = hi else r = v end
    end
    return r
end
local function Scale(x, k)
    return x * k + 0.5
end
local function PI(fb)
    fb.err = fb.sp - fb.pv
    fb.acc = fb.acc + fb.err * 0.01
    if fb.acc > 100.0 then fb.acc = 100.0 end
    if fb.acc < -100.0 then fb.acc = -100.0 end
    fb.out = fb.err * 0.5 + fb.acc
end
local function Edge(fb)
    fb.rise = fb["in"] and not fb.last
    fb.last = fb["in"]
end

local function Cycle()
    m.cnt = m.cnt + 1
    m.n = m.n + 3
    m.k = m.n * 7 + 11
    m.acc = m.acc + m.k - 5
    m.x = m.x * 0.5 + 1.25
    m.y = m.x / 3.0 - 0.125
    m.v = Clamp(m.k - 500, -50, 50)
    m.y = Scale(m.x, 0.75)
    m.a = m.n > 500
    m.b = m.a and m.flag
    m.c = m.a or m.flag
    m.q = m.b and m.c
    ctl.sp = g.gSetpoint
    ctl.pv = m.x
    PI(ctl)
    m.y = m.y + ctl.out
    edge["in"] = m.flag
    Edge(edge)
    m.flag = not m.flag
    m.b = edge.rise and g.gEnable
    m.ticks = m.ticks + 1
end

local start = os.clock()
for _ = 1, cycles do Cycle() end
local elapsed = os.clock() - start
io.write(string.format("%.0f\n", elapsed * 1e9))
