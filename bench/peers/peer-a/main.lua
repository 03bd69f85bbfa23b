-- Peer A of the sprite benchmark: the same workload drawn with one
-- love.graphics.draw per sprite, merged by its own automatic batching.
-- usage: PEER_A bench/peers/peer-a COUNT full|small FRAMES [WARMUP]
local W, H, BW, BH, GRAVITY = 640, 1136, 26, 37, 0.75

-- The shared random sequence (32-bit LCG) and physics of bench/common/bunnies.h.
local seed = 12345
local function random()
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return math.floor(seed / 256) / 16777216
end

local function texture()
    local data = love.image.newImageData(BW, BH)
    for y = 0, BH - 1 do
        for x = 0, BW - 1 do
            local bx, by = (x - 12.5) / 12.5, (y - 25.0) / 12.0
            local body = bx * bx + by * by <= 1.0
            local ear = y < 16 and ((x >= 6 and x <= 9) or (x >= 16 and x <= 19))
            if body or ear then
                data:setPixel(x, y, 1, (255 - 3 * y) / 255, (230 - 2 * x) / 255, 1)
            else
                data:setPixel(x, y, 0, 0, 0, 0)
            end
        end
    end
    local image = love.graphics.newImage(data)
    image:setFilter("linear", "linear")
    return image
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count, small, frames, warmup = tonumber(args[1]), args[2] == "small", tonumber(args[3]), tonumber(args[4] or "10")
    if not count or not frames or (args[2] ~= "small" and args[2] ~= "full") then
        io.stderr:write("usage: PEER_A bench/peers/peer-a COUNT full|small FRAMES [WARMUP]\n")
        return function() return 2 end
    end
    local _, _, _, device = love.graphics.getRendererInfo()
    io.write("renderer " .. device .. "\n")
    local image = texture()
    local width, height = small and 8 or BW, small and 8 or BH
    local sx, sy = width / BW, height / BH
    local maxX, maxY = W - width, H - height
    local xs, ys, vxs, vys = {}, {}, {}, {}
    for i = 1, count do
        xs[i] = random() * maxX
        ys[i] = random() * maxY
        vxs[i] = random() * 10
        vys[i] = random() * 10 - 5
    end
    local draw = love.graphics.draw
    local frame, start, draws = 0, 0, 0

    -- The default loop sleeps a millisecond a frame; this one does not.
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        if frame == warmup then start = love.timer.getTime() end
        for i = 1, count do
            local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + GRAVITY
            if x > maxX then vx = -vx; x = maxX elseif x < 0 then vx = -vx; x = 0 end
            if y > maxY then
                vy = vy * -0.85; y = maxY
                if random() > 0.5 then vy = vy - random() * 6 end
            elseif y < 0 then
                vy = 0; y = 0
            end
            xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, count do
            draw(image, xs[i], ys[i], 0, sx, sy)
        end
        draws = love.graphics.getStats().drawcalls
        love.graphics.present()
        frame = frame + 1
        if frame == warmup + frames then
            local seconds = love.timer.getTime() - start
            io.write(string.format("result fps=%.2f ms=%.3f draws=%d\n", frames / seconds, seconds * 1000 / frames, draws))
            io.flush()
            return 0
        end
    end
end
