-- CT-e through the fiscal-document server: the layout the company's CT-e are sent in, the lot
-- numbers, and what the insurance endorsement stores on the CT-e's insurance, on the trip orders'
-- insurance and on the insurers. Named to load after every file whose tables it extends.

-- VERSAO_CTE_MODAL: "4.00" sends one request per CT-e; any other value one lot of that version.
ALTER TABLE MERVA_NFE.PARAMETROS ADD VERSAO_CTE_MODAL VARCHAR2(10);

CREATE SEQUENCE MERVA_FIS.SQ_CTE_NUMERO_LOTE START WITH 1;

-- ORIGEM_AVERBACAO 'A': endorsed by the document manager. The replies are the insurer's XML.
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD ORIGEM_AVERBACAO VARCHAR2(1);
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD XML_RETORNO_AVERBACAO CLOB;
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD XML_RETORNO_CANCELAMENTO CLOB;
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD USUARIO_AVERBACAO VARCHAR2(30);
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD DATA_AVERBACAO DATE;
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD USUARIO_CANCELAMENTO VARCHAR2(30);
ALTER TABLE MERVA_FIS.CTE_SEGURO ADD DATA_CANCELAMENTO DATE;

-- BO_ENVIAR_AVERBACAO_PENDENTE 1: the insurer takes the cancellation of a pending endorsement,
-- within NUMERO_DIA_ENVIO days of the CT-e's issue.
ALTER TABLE MERVA_FIS.SEGURADORA ADD BO_ENVIAR_AVERBACAO_PENDENTE INTEGER;
ALTER TABLE MERVA_FIS.SEGURADORA ADD NUMERO_DIA_ENVIO INTEGER;

-- The insurance of a trip order; its endorsement number follows the CT-e's of the same insurer.
CREATE TABLE MERVA_FIS.CTE_VIAGEM_PEDIDO_SEGURO (
  ID_CTE_VIAGEM_PEDIDO_SEGURO INTEGER PRIMARY KEY,
  ID_CTE_VIAGEM_PEDIDO        INTEGER NOT NULL,
  ID_SEGURADORA               INTEGER,
  NUMERO_AVERBACAO            VARCHAR2(40)
);
