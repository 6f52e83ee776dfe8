-- The benchmark mix's program in Lua 5.4, for comparison with the PLC
-- executor: the same statements on the same kinds of data, cycle after cycle.
--   lua5.4 mix.lua CYCLES   prints the nanoseconds the cycles took
local cycles = tonumber(arg[1]) or 10000
local g = { gTicks = 0, gSetpoint = 50.0, gEnable = true }
local m = { i = 0, n = 0, k = 0, state = 0, cnt = 0, acc = 0, x = 0.0, y = 0.0, flag = false }
local s = {}
for i = 1, 16 do s[i] = 0 end
local lv = {}
for i = 1, 8 do lv[i] = 0.0 end
local ax = { pos = 0, speed = 0, target = 0, gain = 0.0 }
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
    if m.n > 1000 then m.n = 0 end
    m.k = m.n * 7 + 11
    m.acc = m.acc + m.k - 5
    m.x = m.x * 0.5 + 1.25
    m.y = m.x / 3.0 - 0.125
    for i = 1, 16 do
        m.i = i
        s[i] = s[i] + i
        if s[i] > 500 then s[i] = 0 end
    end
    for i = 1, 8 do
        m.i = i
        lv[i] = lv[i] * 0.9 + m.x
    end
    local st = m.state
    if st == 0 then
        ax.target = ax.pos + 100
    elseif st == 1 then
        ax.speed = Clamp(ax.speed + 5, -50, 50)
    elseif st >= 2 and st <= 3 then
        ax.pos = ax.pos + ax.speed
    else
        ax.gain = Scale(m.x, 0.75)
    end
    m.state = m.state + 1
    if m.state > 4 then m.state = 0 end
    ctl.sp = g.gSetpoint
    ctl.pv = m.x
    PI(ctl)
    m.y = m.y + ctl.out
    edge["in"] = m.flag
    Edge(edge)
    m.flag = not m.flag
    if edge.rise and g.gEnable then g.gTicks = g.gTicks + 1 end
    while m.k > 100 do m.k = m.k - 100 end
end

local start = os.clock()
for _ = 1, cycles do Cycle() end
local elapsed = os.clock() - start
io.write(string.format("%.0f\n", elapsed * 1e9))
