#pragma once
// The probe's subcommands, one function per subject; each takes the arguments after its name and returns
// the exit status.

#include <string>
#include <vector>

namespace probe {

using Arguments = std::vector<std::string>;

int keymap(const Arguments& arguments);
int keys(const Arguments& arguments);
int actions(const Arguments& arguments);
int settings(const Arguments& arguments);
int updates(const Arguments& arguments);
int net(const Arguments& arguments);
int decode(const Arguments& arguments);
int data_url(const Arguments& arguments);
int asset_name(const Arguments& arguments);
int media(const Arguments& arguments);
int is_image(const Arguments& arguments);
int gradient(const Arguments& arguments);
int shadow(const Arguments& arguments);
int hash(const Arguments& arguments);
int embed(const Arguments& arguments);
int render(const Arguments& arguments);
int compare(const Arguments& arguments);
int file(const Arguments& arguments);
int recent(const Arguments& arguments);
int jsx_host(const Arguments& arguments);
int keyring(const Arguments& arguments);
int cloud(const Arguments& arguments);
int bundle(const Arguments& arguments);
int save(const Arguments& arguments);
int load(const Arguments& arguments);
int open(const Arguments& arguments);
int import_page(const Arguments& arguments);
int fonts(const Arguments& arguments);
int shape(const Arguments& arguments);
int metrics(const Arguments& arguments);
int webfonts(const Arguments& arguments);
int encode(const Arguments& arguments);
int copy_png(const Arguments& arguments);
int filter_command(const Arguments& arguments);
int effect_key_command(const Arguments& arguments);
int shaders(const Arguments& arguments);
int bg_layer(const Arguments& arguments);
int html_export(const Arguments& arguments);
int font_face(const Arguments& arguments);
int camera(const Arguments& arguments);
int undo_steps(const Arguments& arguments);
int agent(const Arguments& arguments);
int reorder(const Arguments& arguments);
int pages(const Arguments& arguments);
int image_jobs(const Arguments& arguments);
int capture(const Arguments& arguments);
int assets(const Arguments& arguments);
int menus(const Arguments& arguments);
int layer_menu(const Arguments& arguments);
int clipboard(const Arguments& arguments);
int account(const Arguments& arguments);

}  // namespace probe
