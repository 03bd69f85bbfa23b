-- The start-up peer: the smallest peer-A program that shows a frame. It clears
-- the window, presents it once and quits.
function love.run()
    return function()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.present()
        return 0
    end
end
