varnel_add_test(test_skin gui/skin LIBS varnel_skin Qt6::Test GUI)
