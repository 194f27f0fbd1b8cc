-- Printing in the server-mode manager (company 2): the printers the server knows (the first stands
-- for its default), the demo user's right to reprint freight letters as valid copies, an
-- authorised CT-e with its freight letter 12 not printed yet, and an order category whose notes are
-- printed on pre-printed forms with the demo layout. Runs after every non-"zz" demo file.
UPDATE MERVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Padrão do servidor;Expedição;Faturamento' WHERE CODIGO_EMPRESA = 2;

INSERT INTO MERVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES ('MERVA');

INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO, SITUACAO, CHAVE_ACESSO, EMITENTE_RAZAO_SOCIAL,
  VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_TOTAL_CARGA, REMETENTE_RAZAO_SOCIAL, DESTINATARIO_RAZAO_SOCIAL, CODIGO_EMPRESA,
  FORMA_EMISSAO)
VALUES (2301, 2, 12, SYSDATE, 'A', '35261247382915000253570020000000121382915013', 'Transportes Demonstração Filial SP',
  1850.0, 42000.0, 'Comercial de Grãos Paulista Ltda', 'Terminal Portuário Demonstração S.A.', 2, 1);
INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE) VALUES (12, 2301);

INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL)
VALUES (9950, 'VENDA EM FORMULARIO', 1);
