#pragma once
// The package's GLSL ES 3.00 shader pairs made into OpenGL ES 3.0 programs: every plain uniform moves
// into one std140 uniform block (so a draw's values are one buffer write at known offsets), all
// precision becomes highp, and the straight-alpha render modes wrap the fragment program's main.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shaders::glsl {

enum class MemberKind : std::uint8_t { Float, Vec2, Vec4, Bool };

struct Member {
    std::string name;  // as the source declares it (a bool's block name has the suffix "_b")
    MemberKind kind = MemberKind::Float;
    std::uint32_t offset = 0;  // std140 (OpenGL ES 3.0 §2.12.6.4)
    std::optional<std::uint32_t> count;
};

enum class RenderMode : std::uint8_t { Premultiplied = 0, Straight = 1, StraightWithOpacity = 2 };

struct Program {
    std::string vertex;
    std::string fragment;
    std::vector<Member> members;
    std::vector<std::string> samplers;  // sampler i is bound to texture unit i
    std::uint32_t size = 16;            // the block's byte size: a multiple of 16, at least 16

    const Member* member(std::string_view name) const;
};

struct Declaration {
    std::string type;
    std::string name;
    std::optional<std::uint32_t> count;
};

// The uniform declarations of a source, in order.
std::vector<Declaration> uniforms(std::string_view source);
// The program of the package's vertex source and `fragment_source`. The samplers of `filtered` (those
// without mipmaps) are filtered by the fragment stage itself.
Program program(std::string_view fragment_source, std::span<const std::string> filtered = {});
// The program a render mode draws `shader_fragment_source` with: the opacity uniform added for
// StraightWithOpacity, and for both straight modes the wrapper main that un-premultiplies the output.
std::shared_ptr<const Program> program_for(std::string_view shader_fragment_source, RenderMode mode,
                                           std::span<const std::string> filtered = {});

}  // namespace shaders::glsl
