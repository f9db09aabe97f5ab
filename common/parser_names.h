// How each program names itself in every message: "OBJ parser: ...",
// "OGF parser: ...".
#pragma once

constexpr char object_parser[] = "OBJ";
constexpr char model_parser[] = "OGF";
