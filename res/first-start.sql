-- The settings a new user starts with: the window shown in its full view, nothing running, no batch
-- mode, no start with the system, the name "Pointrel" and a period of 10 seconds. No steps.
INSERT INTO configuration_table (configure_values, select_values, batch_execution, program_name, show_hidden,
                                 perform_parameter, according_to, program_since, Implement_way)
VALUES ('10', '0', '0', 'Pointrel', '0', '0', '1', '0', '0');
