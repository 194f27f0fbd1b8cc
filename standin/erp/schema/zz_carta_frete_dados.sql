-- What the freight letter prints besides its amounts (merva_ven_relatorios_manager.sql): the
-- CT-e's subcontractor, the trip order's CIOT, the driver's documents, the vehicles' brand and
-- plate city, and the carrier whose parameters decide the letter's header. Runs after the files
-- that create these tables.

-- The CT-e's subcontractor: the entity's code (MERVA_VEN.ENTIDADE.CODIGO_ENTIDADE).
ALTER TABLE MERVA_FIS.CTE ADD SUBCONTRATADO_ID_ENTIDADE INTEGER;

-- The electronic freight-payment registration of the trip order.
ALTER TABLE MERVA_FIS.CTE_VIAGEM_PEDIDO ADD REGISTRO_CIOT VARCHAR2(12);

-- The CT-e's driver as an employee (MERVA_RH.FUNCIONARIO); NOME and CPF stay as the CT-e
-- carries them.
ALTER TABLE MERVA_FIS.CTE_MOTORISTA ADD CODIGO_MOTORISTA INTEGER;

-- A natural person's identity card number.
ALTER TABLE MERVA_VEN.ENTIDADE ADD RG VARCHAR2(20);

-- The employee's driving licence with its validity, and the PIS number.
ALTER TABLE MERVA_RH.FUNCIONARIO ADD NUMERO_CNH VARCHAR2(20);
ALTER TABLE MERVA_RH.FUNCIONARIO ADD VALIDADE_CNH DATE;
ALTER TABLE MERVA_RH.FUNCIONARIO ADD NUMERO_PIS VARCHAR2(20);

-- Brands of the company's assets; a vehicle's brand is its asset's.
CREATE TABLE MERVA_FIS.MARCA_BEM (
  ID_MARCA_BEM INTEGER PRIMARY KEY,
  DESCRICAO    VARCHAR2(60) NOT NULL
);
ALTER TABLE MERVA_FIS.BEM ADD ID_MARCA_BEM INTEGER;

-- The city of the vehicle's plate (its UF is EQUIPAMENTO.UF).
ALTER TABLE MERVA_FRO.EQUIPAMENTO ADD CIDADE_PLACA VARCHAR2(60);

-- The carrier (its entity id) a company's sales parameters belong to: the freight letter of a
-- CT-e reads RETIRAR_CABECALHO_CARTA_FRETE of its emitter's row.
ALTER TABLE MERVA_VEN.PARAMETROS ADD SEQUENCIAL_TRANSPORTADORA INTEGER;
