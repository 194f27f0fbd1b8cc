-- What the server-mode document manager reads of the orders: REENTREGA 1 marks an order delivered
-- again (the romaneio page counts the ticked ones).
ALTER TABLE MERVA_VEN.PEDIDO ADD REENTREGA INTEGER;
