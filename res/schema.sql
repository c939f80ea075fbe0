-- The two tables of Empty_data.mdb. Every field holds text; rowid gives the stored order.
CREATE TABLE record_table (
    Serialnumber TEXT,
    Str_title TEXT,
    Str_x_axis TEXT,
    Str_y_axis TEXT,
    Str_delay TEXT,
    Str_execution TEXT,
    Str_implement_way TEXT
);
CREATE TABLE configuration_table (
    configure_values TEXT,
    select_values TEXT,
    batch_execution TEXT,
    program_name TEXT,
    show_hidden TEXT,
    perform_parameter TEXT,
    according_to TEXT,
    program_since TEXT,
    Implement_way TEXT
);
