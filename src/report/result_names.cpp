#include "report/result_names.h"

my_string result_doc_stem(my_string const& result_doc_path)
{
    my_string stem = result_doc_path;
    if (stem.length() >= 4) stem.set_length(stem.length() - 4);
    return stem;
}

ResultDocNames make_result_doc_names(my_string const& result_doc_path, my_string const& working_dir,
                                     my_string const& run_time)
{
    ResultDocNames names;
    my_string const stem = result_doc_stem(result_doc_path);
    names.result_doc_path = result_doc_path;
    names.result_doc_copy = result_doc_path;
    names.frame_page_path = stem + "_main.htm";
    names.tree_page_path = stem + "_tree.htm";
    names.tree_data_path = stem + ".js";
    names.script_dir = working_dir;
    names.tree_style_path = names.script_dir + "ftie4style.css";
    names.tree_script_path = names.script_dir + "ftiens4.js";
    names.run_stamp = run_time;
    names.run_stamp.remove_blanks();
    return names;
}

my_string make_result_doc_path(my_string const& clean_project_path, bool xml)
{
    my_string path = clean_project_path;
    path.remove_extension();
    path += xml ? ".xml" : ".htm";
    return path;
}

my_string format_run_time(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[80];
    if (std::strftime(text, sizeof text, "%d/%m/%y at %H:%M:%S", &local) == 0) text[0] = '\0';
    return my_string(text);
}

ResBacNames build_res_bac_names(my_string const& input_file)
{
    ResBacNames names;
    my_string stem = input_file;
    stem.remove_extension();
    names.result_doc_path = stem + ".htm";
    names.backup_path = stem + ".bac";
    names.project_dir = names.result_doc_path;
    names.project_dir.extract_path();
    return names;
}
