#pragma once

// The program's resident size in bytes now (its pages in memory, shared
// library code included, as the system counts it); 0 when it cannot be read.
// One small read of the process's own status: cheap enough for every frame.
long residentBytes();
