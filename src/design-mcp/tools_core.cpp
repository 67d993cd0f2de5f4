#include "design-mcp/tools.h"

// The 25 core tools: reading a design, building and changing it, exporting it, undo and redo.
// Every name, description and schema reaches agents exactly as written here.

namespace design_mcp::tools {

namespace {

constexpr const char* core_tools = R"json([
  {
    "name": "get_document",
    "description": "Overview of the open canvas: every artboard (id, name, position, size), the current selection, and the fonts in use. Call this first.",
    "inputSchema": {
      "type": "object",
      "properties": {}
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_tree",
    "description": "Layer tree under a node (or the whole canvas) as an indented outline: id, tag, layer name, size, and a text preview.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string",
          "description": "Root of the outline; omit for the whole canvas."
        },
        "depth": {
          "type": "integer",
          "description": "Maximum depth (default 6)."
        }
      }
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_selection",
    "description": "The layers the person has selected on the canvas, with their ids and sizes.",
    "inputSchema": {
      "type": "object",
      "properties": {}
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_node",
    "description": "One layer in detail: tag, name, text, its own CSS declarations, computed box (relative to its artboard and absolute on the canvas), and children ids.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        }
      },
      "required": [
        "node_id"
      ]
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_html",
    "description": "HTML (inline styles) for a layer and its descendants, exactly as the canvas models it. Use it to read a design before editing or to hand it to code.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string",
          "description": "Layer to serialize; omit to get every artboard."
        },
        "include_ids": {
          "type": "boolean",
          "description": "Add data-id attributes with layer ids (default true)."
        }
      }
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "create_artboard",
    "description": "Create an empty artboard (a top-level frame) on the canvas. Width is required; omit height to let content decide it (min 100px). It is placed to the right of existing artboards unless x/y are given.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "name": {
          "type": "string"
        },
        "width": {
          "type": "number"
        },
        "height": {
          "type": "number"
        },
        "x": {
          "type": "number"
        },
        "y": {
          "type": "number"
        },
        "css": {
          "type": "string",
          "description": "Extra CSS declarations for the artboard, e.g. `display: flex; flex-direction: column; background-color: var(--color-background)`. Tokens resolve and stay linked; text styles set here (font-family, color) are inherited by the layers inside."
        }
      },
      "required": [
        "name",
        "width"
      ]
    }
  },
  {
    "name": "write_html",
    "description": "Insert HTML into the design. Write one visual group per call (a header, a card, a list) so the person can watch it build. Use inline `style` attributes; <style> blocks with simple class selectors are resolved into inline styles. Supported layout: flexbox, grid, block, absolute/relative positioning, padding/margin/gap, fixed/percent/fit-content sizes. Paint: background colors and gradients, borders, border-radius, box-shadow, opacity, overflow clipping. Effects: filter (blur, grayscale, brightness…), backdrop-filter, transform, clip-path, mix-blend-mode, outline, text-shadow. Text: font-family/size/weight/style, line-height, letter-spacing, text-align, text-transform, text-decoration (underline, wavy, color, thickness, text-underline-offset), color. Elements that contain only text become text layers; use <br> for line breaks. Inline elements in a sentence (<b>, <a>, <span style>) stay one text layer with styled runs; an element with display: inline-block inside the sentence flows with it as a box of its own (e.g. a word with an absolutely positioned SVG underline that follows it). <img src> takes an http(s) URL (linked), a data: URL, or an absolute local path or file:// URL, whose bytes are copied into the document right away, so the file can be deleted afterwards. Inline <svg> is supported: currentColor follows the layer's CSS color (set color: var(--token) on the <svg> for icons that follow the theme), and var(--token) works in SVG fill/stroke attributes. CSS the canvas can't draw (mask-image, for one) is kept for export and listed in the result's warnings. Add data-name to name layers. Returns the new layer ids.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "html": {
          "type": "string"
        },
        "target_id": {
          "type": "string",
          "description": "Existing layer to insert relative to. Omit to place new top-level layers on the canvas."
        },
        "mode": {
          "type": "string",
          "enum": [
            "append",
            "prepend",
            "before",
            "after",
            "replace"
          ],
          "description": "append/prepend insert inside target; before/after insert as siblings; replace swaps the target. Default append."
        }
      },
      "required": [
        "html"
      ]
    }
  },
  {
    "name": "update_styles",
    "description": "Set CSS properties on layers. Values are CSS strings (`16px`, `#111`, `flex`, `var(--color-text)`); an empty string removes a property. Shorthands such as padding, border, and border-radius work. Batch several updates in one call. Properties the canvas keeps for export but doesn't draw come back as warnings.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "updates": {
          "type": "array",
          "items": {
            "type": "object",
            "properties": {
              "node_ids": {
                "type": "array",
                "items": {
                  "type": "string"
                },
                "description": "Layers to change."
              },
              "styles": {
                "type": "object",
                "additionalProperties": {
                  "type": "string"
                }
              }
            },
            "required": [
              "node_ids",
              "styles"
            ]
          }
        }
      },
      "required": [
        "updates"
      ]
    }
  },
  {
    "name": "get_tokens",
    "description": "The document's design tokens (its theme): CSS custom properties such as `--color-text: #1D1D1F`, grouped by kind, with how many layers use each, and their values in each theme mode (e.g. dark). Use them in styles as `var(--color-text)`; layers keep the reference, so changing a token restyles every layer that uses it.",
    "inputSchema": {
      "type": "object",
      "properties": {}
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "set_tokens",
    "description": "Add, change, rename, or remove design tokens in one undoable step. Names start with `--` and follow Tailwind's namespaces (`--color-*`, `--text-*`, `--font-*`, `--spacing-*`, `--radius-*`, `--shadow-*`). A value may refer to other tokens with var(). An empty value removes a token; layers that used it keep its last value. With `mode` (e.g. \"dark\"), the values are the tokens' values in that theme mode instead (the tokens must already exist; an empty value drops the mode's value). Then set_theme_mode puts an artboard in the mode, and it exports as a [data-theme=\"dark\"] rule.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "tokens": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "Token name → value."
        },
        "mode": {
          "type": "string",
          "description": "A theme mode such as \"dark\": set the tokens' values in it."
        },
        "rename": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "Old name → new name; references follow."
        }
      }
    }
  },
  {
    "name": "set_theme_mode",
    "description": "Put layers (usually artboards) and everything inside them in a theme mode, so their tokens use the mode's values (see set_tokens with `mode`); an empty mode returns them to the base theme. One call turns a light artboard dark or back. The layer gets data-theme=\"<mode>\", which also works in exported HTML.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to put in the mode, with everything inside them."
        },
        "mode": {
          "type": "string",
          "description": "Mode name, or empty for the base theme."
        }
      },
      "required": [
        "node_ids",
        "mode"
      ]
    }
  },
  {
    "name": "replace_tokens",
    "description": "Re-point token references on layers and everything inside them in one undoable step: every CSS property and text span that uses a `from` token uses its `to` token instead and restyles. The pairs swap at once, so {\"--color-background\": \"--color-dark-background\", …} turns a duplicated artboard dark in one call, and the reverse map turns it back. SVG icons follow when they draw with currentColor and the layer's `color` is a token. Tokens themselves don't change.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to change, with everything inside them."
        },
        "tokens": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "From token → to token; the `to` tokens must exist."
        }
      },
      "required": [
        "node_ids",
        "tokens"
      ]
    }
  },
  {
    "name": "set_text",
    "description": "Replace the text of a text layer. Use \\n for line breaks.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "text": {
          "type": "string"
        }
      },
      "required": [
        "node_id",
        "text"
      ]
    }
  },
  {
    "name": "delete_nodes",
    "description": "Delete layers and their descendants. Undoable from the app.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to delete."
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "destructiveHint": true
    }
  },
  {
    "name": "move_nodes",
    "description": "Move layers into another parent at an index, or onto the canvas (omit parent_id, give x/y).",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to move, kept in this order."
        },
        "parent_id": {
          "type": "string"
        },
        "index": {
          "type": "integer",
          "description": "Child index in the new parent; omit to append."
        },
        "x": {
          "type": "number"
        },
        "y": {
          "type": "number"
        }
      },
      "required": [
        "node_ids"
      ]
    }
  },
  {
    "name": "duplicate_nodes",
    "description": "Duplicate layers next to their originals; duplicated artboards go into free space to the right of the canvas. Returns the new ids.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to duplicate."
        }
      },
      "required": [
        "node_ids"
      ]
    }
  },
  {
    "name": "rename_node",
    "description": "Set a layer's name as shown in the layers panel.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "name": {
          "type": "string"
        }
      },
      "required": [
        "node_id",
        "name"
      ]
    }
  },
  {
    "name": "select_nodes",
    "description": "Select layers on the canvas so the person can see what you are referring to. Set zoom_to to also bring them into view.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Layers to select; empty clears the selection."
        },
        "zoom_to": {
          "type": "boolean"
        }
      },
      "required": [
        "node_ids"
      ]
    }
  },
  {
    "name": "get_screenshot",
    "description": "Render a layer (default: the first artboard) to a PNG exactly as the canvas draws it. Use it to check your work after meaningful changes.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "scale": {
          "type": "number",
          "description": "Pixel scale, 0.1–4 (default 1)."
        }
      }
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_window_screenshot",
    "description": "Capture the whole app window as the person currently sees it (canvas, panels, selection).",
    "inputSchema": {
      "type": "object",
      "properties": {}
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "export_html",
    "description": "Export as code. `html` (default): a standalone HTML document (with the preflight stylesheet) that renders the given artboards 1:1 in a browser. `react`: each layer as a React component with Tailwind classes (tokens become theme utilities), plus the theme.css it imports.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Artboards (or layers, for react) to export; omit for all artboards."
        },
        "format": {
          "type": "string",
          "enum": [
            "html",
            "react"
          ]
        },
        "include_ids": {
          "type": "boolean",
          "description": "Add data-id attributes with layer ids (html)."
        }
      }
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "list_fonts",
    "description": "Font families installed on this machine, optionally filtered by a substring, and what the generic families (system-ui, sans-serif, serif, monospace) render with here. The system font (SF Pro on macOS) has no public family name: use `system-ui`. get_computed_styles reports the family each text layer actually renders with.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "query": {
          "type": "string"
        }
      }
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_stats",
    "description": "Read rendering statistics and current viewport. This tool never changes state; use set_viewport or set_debug_options for controls.",
    "inputSchema": {
      "type": "object",
      "properties": {}
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "undo",
    "description": "Undo the last change (yours or the person's).",
    "inputSchema": {
      "type": "object",
      "properties": {}
    }
  },
  {
    "name": "redo",
    "description": "Redo the last undone change.",
    "inputSchema": {
      "type": "object",
      "properties": {}
    }
  }
])json";

}  // namespace

std::vector<ordered_json> definitions() {
    return ordered_json::parse(core_tools).get<std::vector<ordered_json>>();
}

}  // namespace design_mcp::tools
