#pragma once
// Paints Dear ImGui's draw data with SDL's renderer (SDL_RenderGeometry), over whatever the
// target holds, with the font atlas as a texture of its own.
struct ImDrawData;
struct SDL_Renderer;
struct SDL_Texture;

namespace ek {

class ImguiPainter {
public:
    ImguiPainter() = default;
    ImguiPainter(const ImguiPainter&) = delete;
    ImguiPainter& operator=(const ImguiPainter&) = delete;
    ~ImguiPainter() { release(); }

    // Makes the font's texture: before ImGui's first frame, whose draw data names it.
    bool prepare(SDL_Renderer* renderer);
    void paint(SDL_Renderer* renderer, const ImDrawData& data);
    // Frees the font texture; call while its renderer still exists.
    void release();

private:
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* font_ = nullptr;
};

}  // namespace ek
