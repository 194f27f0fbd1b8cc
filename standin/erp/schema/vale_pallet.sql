-- The pallets an order leaves with its customer: the pallet voucher of the order's note.
CREATE TABLE MERVA_VEN.CONTROLE_PALLET (
  SEQUENCIAL_CONTROLE_PALLET INTEGER PRIMARY KEY,
  SEQUENCIAL_PEDIDO          INTEGER,        -- MERVA_VEN.PEDIDO
  QUANTIDADE_PALLET          INTEGER,
  TIPO_PALLET                VARCHAR2(60)
);
