}}} const = ;
