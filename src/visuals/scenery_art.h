#pragma once
// Makes the scenery kinds ("sky", "hills", "trees", "clouds", "keep") usable in the art files.
void register_scenery_art();
