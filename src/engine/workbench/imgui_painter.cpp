/*
 * Draws ImGui's finished draw lists through an SDL renderer, with the font atlas in one texture.
 * prepare must succeed for a renderer before paint, which does nothing for a different one.
 * release has to run while the renderer is alive, because SDL destroys a renderer's textures along
 * with it.
 */
#include "engine/workbench/imgui_painter.h"

#include <SDL.h>
#include <imgui.h>

namespace ek {

void ImguiPainter::release() {
    if (font_) SDL_DestroyTexture(font_);
    font_ = nullptr;
    renderer_ = nullptr;
}

bool ImguiPainter::prepare(SDL_Renderer* renderer) {
    // A texture belongs to the renderer that made it, so a new renderer needs a new atlas.
    if (font_ && renderer_ == renderer) return true;
    release();
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    font_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    // Both members are null at this point, so paint skips this renderer and the next prepare tries
    // again.
    if (!font_) return false;
    SDL_UpdateTexture(font_, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    // ImGui puts this id into its draw commands, where paint turns it back into the texture.
    io.Fonts->SetTexID(static_cast<ImTextureID>(font_));
    renderer_ = renderer;
    return true;
}

void ImguiPainter::paint(SDL_Renderer* renderer, const ImDrawData& data) {
    if (data.CmdListsCount == 0 || renderer != renderer_) return;
    // The game's renderer keeps its own state between pictures: put it back as it was.
    SDL_Rect viewport, clip;
    SDL_RenderGetViewport(renderer, &viewport);
    // Asked separately because the clip rect reads as empty when clipping is off, and setting an
    // empty one would hide everything.
    const SDL_bool clipped = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderGetClipRect(renderer, &clip);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_RenderSetViewport(renderer, nullptr);
    // Maps ImGui's units to pixels: at a framebuffer scale of 2, x 100 lands on pixel 200.
    SDL_RenderSetScale(renderer, data.FramebufferScale.x, data.FramebufferScale.y);

    const ImVec2 origin = data.DisplayPos;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker and not a real function, so it must not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
                continue;
            }
            // ClipRect holds two corners, not a size: 10, 20, 110, 70 with the origin at zero
            // gives a rect at 10, 20 of 100 x 50.
            const SDL_Rect r{static_cast<int>(cmd.ClipRect.x - origin.x), static_cast<int>(cmd.ClipRect.y - origin.y),
                             static_cast<int>(cmd.ClipRect.z - cmd.ClipRect.x),
                             static_cast<int>(cmd.ClipRect.w - cmd.ClipRect.y)};
            if (r.w <= 0 || r.h <= 0) continue;
            SDL_RenderSetClipRect(renderer, &r);
            // The command's indices count from its own vertex offset, so the base moves there and
            // the vertex count below shrinks by as much.
            const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
            constexpr int stride = static_cast<int>(sizeof(ImDrawVert));
            // ImGui's colours are four bytes R, G, B, A in memory, as SDL_Color is.
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.TextureId), &v->pos.x, stride,
                                  reinterpret_cast<const SDL_Color*>(&v->col), stride, &v->uv.x, stride,
                                  list.VtxBuffer.Size - static_cast<int>(cmd.VtxOffset), list.IdxBuffer.Data + cmd.IdxOffset,
                                  static_cast<int>(cmd.ElemCount), static_cast<int>(sizeof(ImDrawIdx)));
        }
    }

    // The scale goes back first: SDL reads viewport and clip in units of the current scale, and
    // both were saved under the old one.
    SDL_RenderSetScale(renderer, sx, sy);
    SDL_RenderSetViewport(renderer, &viewport);
    SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
}

}  // namespace ek
