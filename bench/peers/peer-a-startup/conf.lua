-- The start-up peer: peer A's defaults, with the benchmark's window size and
-- without vsync, which would hold the first present to a refresh.
function love.conf(t)
    t.window.width = 640
    t.window.height = 1136
    t.window.vsync = 0
    t.window.title = "startup"
end
