-- Peer A of the sprite benchmark: a 640 x 1136 window without vsync
-- and without the modules the workload does not use.
function love.conf(t)
    t.window.width = 640
    t.window.height = 1136
    t.window.vsync = 0
    t.window.title = "bench"
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
