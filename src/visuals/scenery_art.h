#pragma once
// Makes the scenery kinds ("sky", "hills", "trees") usable in the art files.
void register_scenery_art();
