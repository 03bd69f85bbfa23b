#pragma once

// Shared helpers for the test programs: headless GL, frame stepping,
// recorders and fixture writers live beside this header.
