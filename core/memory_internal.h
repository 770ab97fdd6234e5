// Test-only view of the memory manager's look-up structures.
#pragma once

// Whether the address index and the movable-block counts agree with the
// block lists, and every first-fit search of the gap table (from the bottom
// and from the top, for each gap size in the main heap) finds the block a
// walk of the list finds. Takes the memory lock.
bool memindexconsistent();
