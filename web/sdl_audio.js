// SDL's audio calls two of emscripten's own helpers from its inline JavaScript, which
// the linker cannot see: this entry pulls them in (emscripten's SDL port names the same).
mergeInto(LibraryManager.library, {
  ek_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  ek_sdl_audio_helpers: function () {},
});
