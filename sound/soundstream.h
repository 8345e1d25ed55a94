#pragma once
// Streamed sounds: the engine's streaming pass, which the shell's streaming thread runs every
// 150 ms, and the stream controls. The operations are declared with the engine
// (sound/soundengine.h).
