-- The Supplier Pay credit scheme: customers whose credit is analysed by the financing service
-- (FORMA_ANALISE_CREDITO 2) have their invoicing, slips and cancellations passed to it by
-- MERVA_VEN.PKG_SUPPLIER_PAY (standin/erp/routines/pkg_supplier_pay.cpp). Runs after the files of
-- the tables it extends (customers, orders, notes).

-- The customer's credit-analysis type; SUPPLIER_ENVIO_NFE_FSDA 1: notes issued in FS-DA are passed
-- on while still in process, 0: only once authorised.
CREATE TABLE MERVA_FIN.TIPO_ANALISE_CREDITO (
  ID_TIPO_ANALISE_CREDITO INTEGER PRIMARY KEY,
  DESCRICAO               VARCHAR2(60),
  SUPPLIER_ENVIO_NFE_FSDA INTEGER
);
ALTER TABLE MERVA_FIN.CLIENTE ADD FORMA_ANALISE_CREDITO INTEGER;    -- 2: Supplier Pay
ALTER TABLE MERVA_FIN.CLIENTE ADD ID_TIPO_ANALISE_CREDITO INTEGER;  -- MERVA_FIN.TIPO_ANALISE_CREDITO
-- Stand-in only: a text the financing service refuses every call of this customer with.
ALTER TABLE MERVA_FIN.CLIENTE ADD SUPPLIER_RECUSA VARCHAR2(200);

-- The order's transaction at the financing service; the note's Supplier Pay cancellation date.
ALTER TABLE MERVA_VEN.PEDIDO ADD SUPPLIER_CODIGO_TRANSACAO VARCHAR2(60);
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD SUPPLIER_PAY_DATA_CANCELADA DATE;

-- Stand-in only: every call the package took, in order (ROTINA: the procedure's name in capitals).
CREATE TABLE MERVA_VEN.SUPPLIER_PAY_CHAMADA (
  ID_CHAMADA     INTEGER PRIMARY KEY,
  ROTINA         VARCHAR2(30),
  ID_NOTA_FISCAL INTEGER,
  DATA           DATE
);
