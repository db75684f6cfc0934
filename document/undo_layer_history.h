// The undo history a layer keeps of its own at the oldest paint level, built on the plain image
// undo manager.
#pragma once

// Installs the history as the one new layers are given (once; later calls do nothing).
void EnsureLayerUndoHistory();
