/*
 * Answers key queries through an atomically swappable hook that is never null, so IsKeyDown needs
 * no check.
 */
#include "image/utils_keys.h"

#include <atomic>

namespace {

bool NoKeyHeld(int32_t) { return false; }

std::atomic<TKeyStateHook> g_keyHook{NoKeyHeld};

}  // namespace

void SetKeyStateHook(TKeyStateHook hook) { g_keyHook.store(hook != nullptr ? hook : NoKeyHeld); }

bool IsKeyDown(int32_t vk) { return g_keyHook.load()(vk); }
