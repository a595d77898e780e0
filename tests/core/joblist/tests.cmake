varnel_add_test(test_joblist core/joblist LIBS varnel_joblist varnel_media)
