varnel_add_test(test_skin_art gui/skin/art LIBS varnel_skin GUI)
