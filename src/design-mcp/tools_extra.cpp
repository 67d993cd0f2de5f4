#include "design-mcp/tools.h"

// The 34 further tools: search, computed styles, components, documents, batches, assets, capture,
// comparison, pictures, fonts, pages, the viewport and debug options.
// Every name, description and schema reaches agents exactly as written here.

namespace design_mcp::tools {

namespace {

constexpr const char* further_tools = R"json([
  {
    "name": "find_nodes",
    "description": "Search by layer name, text substring, kind, declared or computed CSS, and token reference. Filters combine with AND. Results are paginated in document order; scope with node_id.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "name": {
          "type": "string"
        },
        "text": {
          "type": "string"
        },
        "kind": {
          "type": "string",
          "enum": [
            "frame",
            "text",
            "image",
            "svg"
          ]
        },
        "styles": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          }
        },
        "token": {
          "type": "string"
        },
        "offset": {
          "type": "integer",
          "minimum": 0
        },
        "limit": {
          "type": "integer",
          "minimum": 1,
          "maximum": 500
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "get_computed_styles",
    "description": "Resolved CSS and actual box geometry for layers, including inherited typography, resolved tokens, padding, margin, borders, radii, and paint. Text layers also get rendered_font_family: the installed family their font stack picks on this machine. Unavailable layout is explicit.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "list_components",
    "description": "List main components and their instance IDs in this document. Variants show their set and properties.",
    "inputSchema": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "create_component",
    "description": "Make an existing layer a reusable main component. With `set` and `variant`, it is one variant of a component set (e.g. set \"Tab\", variant {\"state\": \"selected\"}): design each state as its own layer, then make each a variant of the same set.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "set": {
          "type": "string"
        },
        "variant": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "Variant properties, e.g. {\"state\": \"selected\"}."
        }
      },
      "required": [
        "node_id"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "create_variant",
    "description": "Add a variant to a component: a copy of its main beside it, with `variant` merged into its properties (a component without variants becomes a set named after it, with those properties set to \"default\"). Restyle the returned layer to design the new state; instances switch to it with set_variant.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "component_id": {
          "type": "string"
        },
        "variant": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "Variant properties, e.g. {\"state\": \"selected\"}."
        }
      },
      "required": [
        "component_id",
        "variant"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "set_variant",
    "description": "Switch component instances to another variant of their set, e.g. {\"state\": \"selected\"} for a selected tab or a theme toggle's other side. Other properties stay as they are; overrides (changed text, images) carry over.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        },
        "variant": {
          "type": "object",
          "additionalProperties": {
            "type": "string"
          },
          "description": "Variant properties, e.g. {\"state\": \"selected\"}."
        }
      },
      "required": [
        "node_ids",
        "variant"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "create_instance",
    "description": "Create a linked component instance. Optional parent_id/index places it inside a frame; otherwise x/y places it on the canvas.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "component_id": {
          "type": "string"
        },
        "parent_id": {
          "type": "string"
        },
        "index": {
          "type": "integer",
          "minimum": 0
        },
        "x": {
          "type": "number"
        },
        "y": {
          "type": "number"
        }
      },
      "required": [
        "component_id"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "detach_instance",
    "description": "Detach component instances into ordinary layers, preserving their appearance.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "reset_instance",
    "description": "Remove instance overrides and restore the main component's content and styles.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "list_documents",
    "description": "List open document IDs, titles, paths, revisions, dirty state, and which one is active. Works from Home with no document open.",
    "inputSchema": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "finished_working",
    "description": "Say you're done with the task in this document: its tab stops showing that an agent is working, and the person is told you finished. Call it once at the end of every task, with a one-line summary of what you did.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "summary": {
          "type": "string",
          "maxLength": 200,
          "description": "What you did, in one line, e.g. \"Built the pricing page with three plans\"."
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "create_document",
    "description": "Create an empty design tab, including from Home. Returns its document ID. Optional name is an unsaved title.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "name": {
          "type": "string"
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "open_document",
    "description": "Open an existing .olvik, HTML, or JSX/TSX file by absolute path. Encrypted files use the user's existing key; this tool never accepts passphrases or opens a key prompt.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "path": {
          "type": "string"
        }
      },
      "required": [
        "path"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "save_document",
    "description": "Save the selected document as encrypted .olvik using the existing key. Supply an absolute path on first save. Existing files other than this document require overwrite=true. Never stores plaintext or asks for credentials.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "path": {
          "type": "string"
        },
        "overwrite": {
          "type": "boolean"
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "update_nodes",
    "description": "Batch layer property edits without replacing IDs: name, hidden, locked, HTML attributes (null removes), image_src (local files are copied into the document, as in write_html), or svg_markup (the children of the <svg>, or a whole <svg> element whose attributes are merged into the layer's). Reserved component attributes must use component tools.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "updates": {
          "type": "array",
          "minItems": 1,
          "items": {
            "type": "object",
            "properties": {
              "node_id": {
                "type": "string"
              },
              "name": {
                "type": "string"
              },
              "hidden": {
                "type": "boolean"
              },
              "locked": {
                "type": "boolean"
              },
              "attributes": {
                "type": "object",
                "additionalProperties": {
                  "type": [
                    "string",
                    "null"
                  ]
                }
              },
              "image_src": {
                "type": "string"
              },
              "svg_markup": {
                "type": "string"
              }
            },
            "required": [
              "node_id"
            ]
          }
        }
      },
      "required": [
        "updates"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "wrap_in_frame",
    "description": "Wrap sibling layers in a frame, preserving their canvas geometry. Returns the new frame ID.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        },
        "name": {
          "type": "string"
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "ungroup",
    "description": "Remove container frames and reparent their children while preserving geometry and inherited styling.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        }
      },
      "required": [
        "node_ids"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "get_asset",
    "description": "Retrieve original image or SVG bytes used by a layer, with MIME type and source. Optional path writes a copy to an absolute path; existing files require overwrite=true. Without path returns base64 data.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "background_index": {
          "type": "integer",
          "minimum": 0
        },
        "path": {
          "type": "string"
        },
        "overwrite": {
          "type": "boolean"
        }
      },
      "required": [
        "node_id"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "capture_url",
    "description": "Capture a web page by URL as Olvik renders it (its HTML and CSS; scripts don't run, so pages built by JavaScript come out empty), at a viewport width and color scheme (dark applies the page's prefers-color-scheme: dark styles). as=\"image\" (default) places one picture layer, embedded in the document, to use as a reference with compare_to_reference; as=\"layers\" places the page as editable layers to copy from. full_page=false crops to the viewport height.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "url": {
          "type": "string"
        },
        "width": {
          "type": "number",
          "minimum": 200,
          "maximum": 4000,
          "description": "Viewport width (default 1440)."
        },
        "height": {
          "type": "number",
          "minimum": 200,
          "maximum": 4000,
          "description": "Viewport height (default 900)."
        },
        "color_scheme": {
          "type": "string",
          "enum": [
            "light",
            "dark"
          ]
        },
        "as": {
          "type": "string",
          "enum": [
            "image",
            "layers"
          ]
        },
        "full_page": {
          "type": "boolean"
        },
        "scale": {
          "type": "number",
          "minimum": 0.5,
          "maximum": 2
        }
      },
      "required": [
        "url"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "compare_to_reference",
    "description": "Measure how a layer (default: the first artboard) differs from a reference, for 1:1 work: renders it and returns the share of differing pixels, the box around the differences, the worst regions, and a picture with the differences in red. The reference is a layer id, an asset src (add_asset), an absolute path, or an image URL; a full-page screenshot is scaled to the layer's width and lined up at the top. overlay=true also lays the reference over the layer as a locked half-transparent layer, replacing an earlier one.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "reference": {
          "type": "string"
        },
        "scale": {
          "type": "number",
          "minimum": 0.1,
          "maximum": 4
        },
        "threshold": {
          "type": "number",
          "minimum": 0,
          "maximum": 1,
          "description": "How far a channel may be off before a pixel counts as different (default 0.1)."
        },
        "overlay": {
          "type": "boolean"
        }
      },
      "required": [
        "reference"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "add_asset",
    "description": "Copy a picture into the document from an absolute local path or an http(s) URL (no base64 needed) and get back the `src` to use in <img src> or background-image url(), plus its size and a ready <img> tag. The document keeps the bytes, so the original file can go away. PNG, JPEG, GIF, WebP, BMP and SVG.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "path": {
          "type": "string"
        },
        "url": {
          "type": "string"
        },
        "name": {
          "type": "string",
          "description": "A name for the asset (defaults to the file's)."
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "export_image",
    "description": "Render a layer or artboard as PNG or JPG. Returns image content, dimensions, MIME type and optional output path. Existing files require overwrite=true.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_id": {
          "type": "string"
        },
        "format": {
          "type": "string",
          "enum": [
            "png",
            "jpg"
          ]
        },
        "scale": {
          "type": "number",
          "minimum": 0.1,
          "maximum": 4
        },
        "path": {
          "type": "string"
        },
        "overwrite": {
          "type": "boolean"
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "get_font_family_info",
    "description": "Inspect locally available font families and document-embedded fonts: actual face names, weights, italic styles, and variable-font axes. Does not download fonts.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "families": {
          "type": "array",
          "minItems": 1,
          "items": {
            "type": "string"
          }
        }
      },
      "required": [
        "families"
      ]
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "set_texts",
    "description": "Replace text on multiple layers in one undoable operation.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "updates": {
          "type": "array",
          "minItems": 1,
          "items": {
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
        }
      },
      "required": [
        "updates"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "rename_nodes",
    "description": "Rename multiple layers in one undoable operation.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "updates": {
          "type": "array",
          "minItems": 1,
          "items": {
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
        }
      },
      "required": [
        "updates"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "batch_edit",
    "description": "Apply mixed document edits atomically as one undo step. Any error rolls back every edit. Only synchronous document mutations are allowed; lifecycle, file I/O, screenshots, undo/redo and nested batches are excluded. Later operations may use $0, $1 etc. for the single node created by an earlier operation.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "operations": {
          "type": "array",
          "minItems": 1,
          "maxItems": 100,
          "items": {
            "type": "object",
            "properties": {
              "tool": {
                "type": "string"
              },
              "arguments": {
                "type": "object"
              }
            },
            "required": [
              "tool",
              "arguments"
            ]
          }
        }
      },
      "required": [
        "operations"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "list_pages",
    "description": "List the document's pages: index, name, artboard count, and which one is current. Each page is its own canvas; the other tools act on the current page.",
    "inputSchema": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "annotations": {
      "readOnlyHint": true
    }
  },
  {
    "name": "create_page",
    "description": "Add an empty page after the others. Returns its index. The current page stays as it is, since the person and every agent share it; show=true also makes the new page current. To fill a page without switching, build on the current page and move_to_page.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "name": {
          "type": "string"
        },
        "show": {
          "type": "boolean"
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "show_page",
    "description": "Make a page current: the canvas shows it and the other tools act on it. This switches the page for the person and for every agent working in the document, and is not an undo step.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "page": {
          "type": [
            "integer",
            "string"
          ],
          "description": "A page's index (0 is the first) or its name."
        }
      },
      "required": [
        "page"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "update_page",
    "description": "Rename a page and/or move it to another position in the page list.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "page": {
          "type": [
            "integer",
            "string"
          ],
          "description": "A page's index (0 is the first) or its name."
        },
        "name": {
          "type": "string"
        },
        "index": {
          "type": "integer",
          "minimum": 0
        }
      },
      "required": [
        "page"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "delete_page",
    "description": "Delete a page and every layer on it. The last page can't be deleted.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "page": {
          "type": [
            "integer",
            "string"
          ],
          "description": "A page's index (0 is the first) or its name."
        }
      },
      "required": [
        "page"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "move_to_page",
    "description": "Move layers to the top level of another page, keeping their canvas positions. Layers inside artboards become artboards of their own.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        },
        "page": {
          "type": [
            "integer",
            "string"
          ],
          "description": "A page's index (0 is the first) or its name."
        }
      },
      "required": [
        "node_ids",
        "page"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "set_viewport",
    "description": "Set zoom/pan, fit all artboards or given node_ids, and optionally activate the document window. Viewport changes do not edit the design.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "zoom": {
          "type": "number",
          "minimum": 0.02,
          "maximum": 64
        },
        "pan_x": {
          "type": "number"
        },
        "pan_y": {
          "type": "number"
        },
        "fit": {
          "type": "boolean"
        },
        "node_ids": {
          "type": "array",
          "items": {
            "type": "string"
          },
          "description": "Existing layer IDs."
        },
        "activate": {
          "type": "boolean"
        }
      },
      "required": []
    },
    "annotations": {
      "readOnlyHint": false
    }
  },
  {
    "name": "set_debug_options",
    "description": "Enable or disable continuous redraw and FPS diagnostics. Does not edit the document.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "continuous_redraw": {
          "type": "boolean"
        }
      },
      "required": [
        "continuous_redraw"
      ]
    },
    "annotations": {
      "readOnlyHint": false
    }
  }
])json";

}  // namespace

std::vector<ordered_json> extra_definitions() {
    return ordered_json::parse(further_tools).get<std::vector<ordered_json>>();
}

}  // namespace design_mcp::tools
